#include "ui/ProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(QStringLiteral("ProgressBox"));
    setModal(false);
    setFixedSize(242, 53);

    actionLabel = new QLabel(QStringLiteral("actionLabel"), this);
    actionLabel->setObjectName(QStringLiteral("actionLabel"));
    actionLabel->move(8, 8);
    actionLabel->resize(148, 20);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(0, 36, 241, 16);
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);

    cancelButton = new QPushButton(tr("&Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(159, 5, 75, 25);
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &ProgressDialog::cancelRequested);

    // A screen reader speaks the label's text as it changes; the bar needs a name of its own.
    actionLabel->setAccessibleDescription(tr("What is being done now"));
    progressBar->setAccessibleName(tr("Progress"));
    cancelButton->setAccessibleDescription(tr("Stop the command"));
}

void ProgressDialog::showCentred() {
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        // Half the box's size is taken off the owner's centre: 242 by 53 gives an offset of 121
        // and 26.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void ProgressDialog::reject() {
    // A box that went away while the command runs on would leave the user without a way to stop
    // it, and every command locked.
    emit cancelRequested();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    // The base handler is not called, so one close request emits the signal once; a hidden box
    // emits nothing.
    event->ignore();
    if (isVisible())
        emit cancelRequested();
}
