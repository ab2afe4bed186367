#include "ui/ConnectionLogWindow.h"

#include "net/ConnectionLog.h"
#include "ui/DialogFont.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectionLogWindow::ConnectionLogWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("connectionLogWindow"));
    setWindowTitle(tr("Connection Log"));
    setFont(DialogFont::windowFont());

    logView = new QPlainTextEdit(this);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setReadOnly(true);
    logView->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    // Long replies wrap, so that no line is cut off at either side.
    logView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logView->setAccessibleName(tr("Exchange with the server"));
    logView->setMaximumBlockCount(ConnectionLog::MaxLines);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    logView->setFont(fixed);

    fileLabel = new QLabel(this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setWordWrap(true);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QString path = ConnectionLog::instance().filePath();
    fileLabel->setText(path.isEmpty()
                           ? tr("The log is kept in memory only.")
                           : tr("Also written to %1").arg(QDir::toNativeSeparators(path)));

    copyButton = new QPushButton(tr("C&opy"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    clearButton = new QPushButton(tr("C&lear"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    closeButton = new QPushButton(tr("&Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(copyButton, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(logView->toPlainText()); });
    connect(clearButton, &QPushButton::clicked, this, [] { ConnectionLog::instance().clear(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fileLabel, 1);
    buttons->addWidget(copyButton);
    buttons->addWidget(clearButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logView, 1);
    layout->addLayout(buttons);
    resize(760, 360);

    // The lines come from the network thread; the queued connection shows them on this one,
    // in the order they were written.
    ConnectionLog& log = ConnectionLog::instance();
    connect(
        &log, &ConnectionLog::lineAdded, this,
        [this](const QString& line) { logView->appendPlainText(line); }, Qt::QueuedConnection);
    connect(
        &log, &ConnectionLog::cleared, this, [this] { logView->clear(); }, Qt::QueuedConnection);
    logView->setPlainText(log.lines().join(QLatin1Char('\n')));
    logView->moveCursor(QTextCursor::End);
}

void ConnectionLogWindow::keyPressEvent(QKeyEvent* event) {
    // A plain QWidget, unlike a QDialog, does nothing on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
