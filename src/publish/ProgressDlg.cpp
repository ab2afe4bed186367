/*
 * Lays out a small fixed-size box with a label, a bar and a Cancel button, whose click reaches the
 * running command only through an int that the caller owns.
 */
#include "publish/ProgressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// The flag is kept by reference, so it must outlive the box.
TProgressBox::TProgressBox(int& cancelledFlag, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      m_cancelled(cancelledFlag) {
    setObjectName(QStringLiteral("ProgressBox"));
    setWindowTitle(QStringLiteral("ProgressBox"));
    setModal(false);
    setFixedSize(242, 53);

    Label_Action = new QLabel(QStringLiteral("Label_Action"), this);
    Label_Action->setObjectName(QStringLiteral("Label_Action"));
    Label_Action->move(8, 8);
    Label_Action->resize(148, 20);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, 36, 241, 16);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);

    Button_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setGeometry(159, 5, 75, 25);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then cancel the
    // command.
    Button_Cancel->setAutoDefault(false);
    connect(Button_Cancel, &QPushButton::clicked, this, &TProgressBox::Button_CancelClick);
}

void TProgressBox::Button_CancelClick() {
    // The box stays open and never resets the flag; that is left to the flag's owner.
    m_cancelled = 1;
}

void TProgressBox::ShowCentred() {
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        // An 800 by 600 owner at 0,0 has its centre at 399,299; less 121,26 the box lands at
        // 278,273.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}
