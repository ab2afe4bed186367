#include "ui/FtpConfigDialog.h"

#include "config/ConfigFile.h"
#include "core/AppState.h"
#include "core/HostName.h"
#include "core/Shell.h"
#include "publish/AccountCheck.h"
#include "publish/PeerTrust.h"
#include "ui/AccountCheckDialog.h"
#include "ui/DialogFont.h"
#include "ui/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QValidator>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

constexpr int kClientWidth = 322;
constexpr int kClientHeight = 320;
// The key file row that SFTP adds below the protocol row.
constexpr int kKeyFileRowHeight = 28;
// The outer width may change between 330 and 500 pixels; the frame takes 8 of them.
constexpr int kFrameWidth = 8;

// Shows every character of a password edit as "#", at once.
class HashPasswordStyle : public QProxyStyle {
public:
    // The edit asks its style for the mask character and for how long a typed character stays
    // readable. A delay of 0 hides it at once; other hints go to the base style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A port number from 1 to 65535, or nothing for the protocol's default. A number beyond 65535
// cannot be typed or pasted at all, so the field never holds a port that no server has; 0 and
// leading zeros stay possible on the way to a valid number and count as the default.
class PortValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Runs on each change of the text; Invalid refuses the change, Intermediate lets it stand.
    // "65535" is Acceptable, "65536" Invalid, "0" Intermediate, and "00080" Acceptable as 80.
    State validate(QString& input, int& position) const override {
        (void)position;
        if (input.isEmpty())
            return Acceptable;
        // The limit also keeps toInt from overflowing: it returns 0 then, and a far too long
        // number would pass as Intermediate.
        if (input.size() > 5)
            return Invalid;
        // toInt alone would take a sign or surrounding spaces, so the characters are checked one
        // by one.
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        const int port = input.toInt();
        if (port > 65535)
            return Invalid;
        return port >= 1 ? Acceptable : Intermediate;
    }
};

// The label gets no text and no useful size here; initFields sets the text and then fits the size
// to it.
QLabel* addLabel(QWidget* parent, const char* name, int x, int y) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(x, y);
    return label;
}

QLineEdit* addEdit(QWidget* parent, const char* name, int x, int y, int width, int height) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // This text does not last: the constructor ends with initFields, which clears the edits.
    edit->setText(QString::fromLatin1(name));
    edit->setGeometry(x, y, width, height);
    // A one-line field keeps one line: a pasted text ends at its first line break, as it
    // could not be stored in the configuration file otherwise.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        // textEdited reports the user's changes but not setText, so the correction below does not
        // call this again. Pasting "blog", a line break and "user" finds the break at index 4 and
        // leaves "blog".
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
                edit->setText(text.left(i));
                return;
            }
        }
    });
    return edit;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, width, height);
    return button;
}

} // namespace

FtpConfigDialog::FtpConfigDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("ftpConfigDialog"));
    setWindowTitle(tr("FTP Configuration"));
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    setFont(DialogFont::windowFont());
    setModal(true);

    nameLabel = addLabel(this, "nameLabel", 8, 12);
    nameEdit = addEdit(this, "nameEdit", 83, 8, 231, 21);
    publicUrlLabel = addLabel(this, "publicUrlLabel", 8, 43);
    publicUrlEdit = addEdit(this, "publicUrlEdit", 83, 42, 231, 21);
    QFont urlFont = publicUrlEdit->font();
    urlFont.setBold(true);
    urlFont.setUnderline(true);
    publicUrlEdit->setFont(urlFont);
    hostLabel = addLabel(this, "hostLabel", 8, 68);
    hostEdit = addEdit(this, "hostEdit", 8, 87, 105, 21);
    directoryLabel = addLabel(this, "directoryLabel", 119, 68);
    directoryEdit = addEdit(this, "directoryEdit", 119, 87, 195, 21);
    userLabel = addLabel(this, "userLabel", 8, 121);
    userEdit = addEdit(this, "userEdit", 8, 140, 105, 21);
    passwordLabel = addLabel(this, "passwordLabel", 119, 121);
    passwordEdit = addEdit(this, "passwordEdit", 119, 140, 195, 21);
    auto* passwordStyle = new HashPasswordStyle;
    passwordStyle->setParent(this);
    passwordEdit->setStyle(passwordStyle);
    passwordEdit->setEchoMode(QLineEdit::Password);

    protocolLabel = addLabel(this, "protocolLabel", 8, 174);
    protocolBox = new QComboBox(this);
    protocolBox->setObjectName(QStringLiteral("protocolBox"));
    // In the order of SiteProtocol: the index is the protocol.
    protocolBox->addItems({QStringLiteral("FTP"), tr("FTP over TLS (explicit)"), tr("SFTP (SSH)"),
                           tr("FTP over TLS (implicit)")});
    protocolBox->setGeometry(8, 193, 181, 22);
    portLabel = addLabel(this, "portLabel", 195, 174);
    portEdit = addEdit(this, "portEdit", 195, 193, 60, 21);
    portEdit->setValidator(new PortValidator(portEdit));
    connect(protocolBox, &QComboBox::currentIndexChanged, this, [this] { showDefaultPort(); });
    // A port typed after the host moves to the port field when the host field is left.
    connect(hostEdit, &QLineEdit::editingFinished, this, [this] {
        QString host = hostEdit->text();
        int port = 0;
        const bool moved = takePortFromHost(host, port);
        if (host != hostEdit->text())
            hostEdit->setText(host);
        if (moved)
            portEdit->setText(QString::number(port));
    });

    certificateLabel = addLabel(this, "certificateLabel", 261, 174);
    forgetCertificateButton =
        addButton(this, "forgetCertificateButton", tr("&Forget"), 261, 192, 53, 23);
    connect(forgetCertificateButton, &QPushButton::clicked, this,
            [this] { setTrustedCertificate(QString()); });

    // SFTP only: the row opens between the protocol row and the keyring box.
    keyFileLabel = addLabel(this, "keyFileLabel", 8, 228);
    keyFileEdit = addEdit(this, "keyFileEdit", 83, 224, 231, 21);
    keyFileEdit->setToolTip(
        tr("The private key to log in with when the password is empty, such as "
           "~/.ssh/id_blog. Empty: the SSH agent, the IdentityFile of ~/.ssh/config "
           "and the default keys. A passphrase is asked when it is needed."));
    keyFileLabel->setBuddy(keyFileEdit);

    keyringCheckBox = new QCheckBox(tr("&Keep the password in the system keyring"), this);
    keyringCheckBox->setObjectName(QStringLiteral("keyringCheckBox"));
    keyringCheckBox->setGeometry(8, 224, 306, 20);
    keyringCheckBox->setToolTip(
        tr("Save Config stores the password in the desktop's keyring (GNOME Keyring, "
           "KWallet) instead of the configuration file."));

    testButton = addButton(this, "testButton", tr("&Test"), 8, 252, 75, 25);
    testButton->setToolTip(tr("Log in with these settings, enter the blog folder and "
                              "try writing a file there. Nothing else is changed."));
    detectButton = addButton(this, "detectButton", tr("&Detect"), 89, 252, 75, 25);
    detectButton->setToolTip(tr("Find the most secure protocol on which this user "
                                "and password log in."));
    connectionsLabel = addLabel(this, "connectionsLabel", 190, 257);
    connectionsBox = new QComboBox(this);
    connectionsBox->setObjectName(QStringLiteral("connectionsBox"));
    for (int count = 1; count <= Configuration::MaxConnections; ++count)
        connectionsBox->addItem(QString::number(count));
    connectionsBox->setGeometry(266, 253, 48, 23);
    connectionsLabel->setBuddy(connectionsBox);
    connectionsBox->setToolTip(
        tr("How many files an upload sends at once, each over a connection of its own. The page "
           "always goes last, alone. A server that allows fewer connections is used with fewer."));
    connect(testButton, &QPushButton::clicked, this, [this] { testAccount(); });
    connect(detectButton, &QPushButton::clicked, this, [this] { detectProtocol(); });

    okButton = addButton(this, "okButton", tr("&OK"), 8, 288, 57, 25);
    saveAsButton = addButton(this, "saveAsButton", tr("&Save as..."), 119, 288, 70, 25);
    cancelButton = addButton(this, "cancelButton", tr("&Cancel"), 257, 288, 57, 25);
    // Cancel is the default button: Enter in any field closes the dialog as Cancel.
    cancelButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { done(ResultOk); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] { done(ResultSaveAs); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });

    setTabOrder(nameEdit, publicUrlEdit);
    setTabOrder(publicUrlEdit, hostEdit);
    setTabOrder(hostEdit, directoryEdit);
    setTabOrder(directoryEdit, userEdit);
    setTabOrder(userEdit, passwordEdit);
    setTabOrder(passwordEdit, protocolBox);
    setTabOrder(protocolBox, portEdit);
    setTabOrder(portEdit, forgetCertificateButton);
    setTabOrder(forgetCertificateButton, keyFileEdit);
    setTabOrder(keyFileEdit, keyringCheckBox);
    setTabOrder(keyringCheckBox, testButton);
    setTabOrder(testButton, detectButton);
    setTabOrder(detectButton, connectionsBox);
    setTabOrder(connectionsBox, okButton);
    setTabOrder(okButton, saveAsButton);
    setTabOrder(saveAsButton, cancelButton);

    setMinimumSize(330 - kFrameWidth, kClientHeight);
    setMaximumSize(500 - kFrameWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);

    initFields();
    fitTexts();
    placeKeyFileRow();

    // What a screen reader speaks for each field. The labels beside them become their buddies
    // (without access keys, nothing changes for the keyboard), which tells a screen reader what
    // labels them: for a combo box that is all it says besides the choice. The tooltips describe
    // the rest.
    for (auto [label, field] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {nameLabel, nameEdit},
             {publicUrlLabel, publicUrlEdit},
             {hostLabel, hostEdit},
             {directoryLabel, directoryEdit},
             {userLabel, userEdit},
             {passwordLabel, passwordEdit},
             {protocolLabel, protocolBox},
             {portLabel, portEdit},
             {certificateLabel, forgetCertificateButton}})
        label->setBuddy(field);
    nameEdit->setAccessibleName(tr("Config name"));
    publicUrlEdit->setAccessibleName(tr("Public URL"));
    hostEdit->setAccessibleName(tr("Host"));
    directoryEdit->setAccessibleName(tr("Host sub directory"));
    userEdit->setAccessibleName(tr("User"));
    passwordEdit->setAccessibleName(tr("Password"));
    protocolBox->setAccessibleName(tr("Protocol"));
    portEdit->setAccessibleName(tr("Port"));
    portEdit->setAccessibleDescription(tr("Empty for the protocol's default port"));
    forgetCertificateButton->setAccessibleName(tr("Forget certificate"));
    keyFileEdit->setAccessibleName(tr("Key file"));
    connectionsBox->setAccessibleName(tr("Connections"));
}

void FtpConfigDialog::fitTexts() {
    // The right-hand column (certificate label, Forget, Cancel) moves with the dialog's width:
    // the dialog starts as much wider as they lack, within its largest width.
    m_forgetExtra = TextFit::lacking(forgetCertificateButton);
    m_cancelExtra = TextFit::lacking(cancelButton);
    m_certificateExtra =
        std::max(0, certificateLabel->x() + certificateLabel->width() - kClientWidth);
    m_extraWidth =
        std::min(std::max(m_forgetExtra, m_certificateExtra), 500 - kFrameWidth - kClientWidth);
    // The labels before the name, address and key file edits push them right.
    const int labels =
        std::max({nameLabel->width(), publicUrlLabel->width(), keyFileLabel->width()});
    m_editShift = std::max(0, nameLabel->x() + labels + 4 - nameEdit->x());
    for (QLineEdit* edit : {nameEdit, publicUrlEdit, keyFileEdit})
        edit->setGeometry(edit->x() + m_editShift, edit->y(), edit->width() - m_editShift,
                          edit->height());
    // The buttons of the lower rows widen to the right, each after the one before it.
    TextFit::widen(okButton);
    TextFit::widen(saveAsButton);
    TextFit::widen(testButton);
    detectButton->move(std::max(detectButton->x(), testButton->x() + testButton->width() + 6),
                       detectButton->y());
    TextFit::widen(detectButton);
    connectionsLabel->move(std::max(detectButton->x() + detectButton->width() + 6,
                                    std::min(connectionsLabel->x(),
                                             connectionsBox->x() - 4 - connectionsLabel->width())),
                           connectionsLabel->y());
    resize(kClientWidth + m_extraWidth, height());
}

void FtpConfigDialog::initFields() {
    nameEdit->clear();
    hostEdit->clear();
    userEdit->clear();
    passwordEdit->clear();
    publicUrlEdit->clear();
    directoryEdit->clear();
    portEdit->clear();
    keyFileEdit->clear();
    protocolBox->setCurrentIndex(0);
    showDefaultPort();
    keyringCheckBox->setChecked(false);
    connectionsBox->setCurrentIndex(Configuration::DefaultConnections - 1);
    setTrustedCertificate(QString());
    nameLabel->setText(tr("Config name:"));
    hostLabel->setText(tr("Host:"));
    userLabel->setText(tr("User:"));
    passwordLabel->setText(tr("Password:"));
    publicUrlLabel->setText(tr("Public URL:"));
    directoryLabel->setText(tr("Host sub directory:"));
    protocolLabel->setText(tr("Protocol:"));
    portLabel->setText(tr("Port:"));
    certificateLabel->setText(tr("Certificate:"));
    connectionsLabel->setText(tr("Co&nnections:"));
    keyFileLabel->setText(tr("K&ey file:"));
    for (QLabel* label :
         {nameLabel, hostLabel, userLabel, passwordLabel, publicUrlLabel, directoryLabel,
          protocolLabel, portLabel, certificateLabel, connectionsLabel, keyFileLabel})
        label->adjustSize();
}

void FtpConfigDialog::setTrustedCertificate(const QString& fingerprint) {
    m_trustedCertificate = fingerprint;
    showCertificateRow();
    forgetCertificateButton->setToolTip(
        fingerprint.isEmpty()
            ? tr("No certificate is trusted for this site beyond the system's.")
            : tr("Forget the certificate trusted for this site (SHA-256 %1).").arg(fingerprint));
}

// Use this when a certificate is accepted for a server. setTrustedCertificate alone would leave
// the fingerprint tied to the server noted before.
void FtpConfigDialog::trustCertificateFor(const QString& fingerprint, const QString& host, int port,
                                          SiteProtocol protocol) {
    setTrustedCertificate(fingerprint);
    m_certificateHost = host;
    m_certificatePort = port;
    m_certificateProtocol = protocol;
}

// The comparison is exact: port 0, meaning the default, and the same port typed out count as
// different, as do two spellings of a host.
bool FtpConfigDialog::certificateBelongsTo(const QString& host, int port,
                                           SiteProtocol protocol) const {
    return host == m_certificateHost && port == m_certificatePort &&
           protocol == m_certificateProtocol;
}

SiteAccount FtpConfigDialog::typedAccount() const {
    SiteAccount account;
    account.host = hostEdit->text();
    account.port = portEdit->text().toInt();
    takePortFromHost(account.host, account.port);
    account.protocol = static_cast<SiteProtocol>(protocolBox->currentIndex());
    account.user = userEdit->text();
    account.password = passwordEdit->text();
    if (account.protocol == SiteProtocol::Sftp)
        account.keyFile = keyFileEdit->text();
    if (certificateBelongsTo(account.host, account.port, account.protocol))
        account.trustedCertificate = m_trustedCertificate;
    return account;
}

AccountCheckDialog* FtpConfigDialog::checkWindow() const {
    return m_checkWindow.data();
}

AccountCheckDialog* FtpConfigDialog::openCheckWindow(const QString& title) {
    auto* window = new AccountCheckDialog(title, *m_dialogs, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_checkWindow = window;
    return window;
}

void FtpConfigDialog::testAccount() {
    if (!m_dialogs || m_checkWindow)
        return;
    const SiteAccount account = typedAccount();
    const QString directory = directoryEdit->text();
    auto result = std::make_shared<Publish::AccountCheckResult>();
    AccountCheckDialog* window = openCheckWindow(tr("Test"));
    connect(window, &QDialog::finished, this, [this, result, account] {
        // A certificate trusted on the way counts for this server from now on, as after a
        // command.
        if (!result->trustedCertificate.isEmpty())
            trustCertificateFor(result->trustedCertificate, account.host, account.port,
                                account.protocol);
        emit checkClosed();
    });
    window->start(m_testTimeoutMs, [result, account, directory](Publish::CheckClients& clients,
                                                                Publish::CheckListener& listener) {
        *result = Publish::checkAccount(clients, account, directory, listener);
        return result->passed ? tr("The account works with these settings.")
                              : tr("The account does not work yet with "
                                   "these settings.");
    });
}

void FtpConfigDialog::detectProtocol() {
    if (!m_dialogs || m_checkWindow)
        return;
    const SiteAccount account = typedAccount();
    auto result = std::make_shared<Publish::DetectResult>();
    AccountCheckDialog* window = openCheckWindow(tr("Detect"));
    connect(window, &QDialog::finished, this, &FtpConfigDialog::checkClosed);
    const QPointer<AccountCheckDialog> shown(window);
    const auto propose = [this, shown, result, account] {
        if (!result->found)
            return;
        const Publish::DetectCandidate found = *result->found;
        const QString way =
            tr("%1 on port %2").arg(Publish::protocolName(found.protocol)).arg(found.port);
        const bool readable = found.protocol == SiteProtocol::Ftp;
        const DialogRequest question =
            readable ? DialogRequest{DialogRequest::Kind::YesNoDefaultNo,
                                     tr("Only plain FTP logs in on %1 (%2). It sends your "
                                        "password readable to anyone on the way.\n\nUse plain "
                                        "FTP all the same?")
                                         .arg(account.host, way)}
                     : DialogRequest{DialogRequest::Kind::YesNo,
                                     tr("%1 logs in on %2.\n\nUse it?").arg(way, account.host)};
        const QPointer<FtpConfigDialog> self(this);
        m_dialogs->openDialog(question, [self, shown, result, found, way,
                                         host = account.host](const DialogAnswer& answer) {
            if (!answer.yes || !self)
                return;
            // The protocol's own port stays implied, as the field shows it greyed.
            const int port =
                found.port == Publish::effectivePort(found.protocol, 0) ? 0 : found.port;
            self->protocolBox->setCurrentIndex(static_cast<int>(found.protocol));
            self->portEdit->setText(port > 0 ? QString::number(port) : QString());
            if (!result->trustedCertificate.isEmpty())
                self->trustCertificateFor(result->trustedCertificate, host, port, found.protocol);
            if (shown)
                shown->activityLabel->setText(
                    tr("Protocol and port now hold %1; OK keeps them.").arg(way));
        });
    };
    window->start(
        m_detectTimeoutMs,
        [result, account](Publish::CheckClients& clients, Publish::CheckListener& listener) {
            *result = Publish::detectProtocol(clients, account,
                                              Publish::detectCandidates(account.port), listener);
            return result->found ? tr("Found a way to log in.") : tr("No way to log in was found.");
        },
        propose);
}

// Changes only the placeholder, which shows while the field is empty; a typed port stays when the
// protocol changes. Plain FTP and explicit TLS share 21.
void FtpConfigDialog::showDefaultPort() {
    const auto protocol = static_cast<SiteProtocol>(protocolBox->currentIndex());
    portEdit->setPlaceholderText(protocol == SiteProtocol::Sftp           ? QStringLiteral("22")
                                 : protocol == SiteProtocol::FtpsImplicit ? QStringLiteral("990")
                                                                          : QStringLiteral("21"));
    showCertificateRow();
}

void FtpConfigDialog::showCertificateRow() {
    // SSH servers show host keys, which live in the known hosts: the certificate row means
    // nothing for them.
    const bool ssh = protocolBox->currentIndex() == static_cast<int>(SiteProtocol::Sftp);
    certificateLabel->setEnabled(!ssh);
    forgetCertificateButton->setEnabled(!ssh && !m_trustedCertificate.isEmpty());
    placeKeyFileRow();
}

void FtpConfigDialog::placeKeyFileRow() {
    // keyFileEdit is made after the protocol box, whose first index change comes earlier.
    if (!keyFileEdit)
        return;
    const bool ssh = protocolBox->currentIndex() == static_cast<int>(SiteProtocol::Sftp);
    const int shift = ssh ? kKeyFileRowHeight : 0;
    keyFileLabel->setVisible(ssh);
    keyFileEdit->setVisible(ssh);
    keyringCheckBox->move(8, 224 + shift);
    testButton->move(8, 252 + shift);
    detectButton->move(detectButton->x(), 252 + shift);
    connectionsLabel->move(connectionsLabel->x(), 257 + shift);
    connectionsBox->move(connectionsBox->x(), 253 + shift);
    okButton->move(8, 288 + shift);
    saveAsButton->move(saveAsButton->x(), 288 + shift);
    cancelButton->move(cancelButton->x(), 288 + shift);
    const int height = kClientHeight + shift;
    setMinimumSize(330 - kFrameWidth + m_extraWidth, height);
    setMaximumSize(500 - kFrameWidth, height);
    resize(width(), height);
}

bool takePortFromHost(QString& host, int& port) {
    // "name:port", or "[address]:port" for IPv6; a bare IPv6 address has colons of its own.
    static const QRegularExpression withPort(
        QStringLiteral("^(\\[[^\\]]*\\]|[^:\\[\\]]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = withPort.match(host);
    if (!match.hasMatch()) {
        // "[::1]" alone is the address ::1 on the port of the port field.
        host = bareHost(host);
        return false;
    }
    const int number = match.captured(2).toInt();
    if (number < 1 || number > 65535)
        return false;
    QString name = match.captured(1);
    if (name.startsWith(QLatin1Char('[')))
        name = name.mid(1, name.size() - 2);
    host = name;
    port = number;
    return true;
}

int FtpConfigDialog::showModal() {
    // The dialog object can be shown again, so the focus is put back on the first field each time.
    nameEdit->setFocus();
    return exec();
}

void FtpConfigDialog::keyPressEvent(QKeyEvent* event) {
    // No button reacts to Escape; Enter goes to the default button as usual.
    if (event->key() == Qt::Key_Escape) {
        // Accepted and not passed on, because QDialog::keyPressEvent would close the dialog on
        // Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FtpConfigDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The right-hand edits widen with the window and Cancel keeps its distance to the edge.
    const int grow = width() - kClientWidth;
    nameEdit->resize(231 - m_editShift + grow, nameEdit->height());
    publicUrlEdit->resize(231 - m_editShift + grow, publicUrlEdit->height());
    directoryEdit->resize(195 + grow, directoryEdit->height());
    passwordEdit->resize(195 + grow, passwordEdit->height());
    keyFileEdit->resize(231 - m_editShift + grow, keyFileEdit->height());
    // A longer caption widens Cancel and Forget to the left, and moves the certificate label.
    cancelButton->setGeometry(257 - m_cancelExtra + grow, cancelButton->y(), 57 + m_cancelExtra,
                              cancelButton->height());
    certificateLabel->move(261 - m_certificateExtra + grow, certificateLabel->y());
    forgetCertificateButton->setGeometry(261 - m_forgetExtra + grow, forgetCertificateButton->y(),
                                         53 + m_forgetExtra, forgetCertificateButton->height());
}

void runFtpConfigDialog(AppState& state, Shell& shell, FtpConfigDialog& dialog) {
    ConfigFile::loadConfigUnlessChosen(state, shell);
    showFtpConfig(state, shell, dialog);
    if (takeFtpConfig(state, shell, dialog, dialog.showModal()))
        ConfigFile::saveConfig(state, shell);
}

void showFtpConfig(AppState& state, Shell& shell, FtpConfigDialog& dialog) {
    const Configuration& config = state.config;
    dialog.userEdit->setText(config.user);
    dialog.hostEdit->setText(config.host);
    dialog.directoryEdit->setText(config.directory);
    dialog.passwordEdit->setText(config.password);
    // An empty field stands for the password that the keyring did not give, which stays there
    // unless one is typed.
    dialog.passwordEdit->setPlaceholderText(
        config.passwordUnknown ? FtpConfigDialog::tr("kept in the keyring, not read") : QString());
    dialog.nameEdit->setText(config.name);
    dialog.publicUrlEdit->setText(config.publicUrl);
    dialog.protocolBox->setCurrentIndex(static_cast<int>(config.protocol));
    dialog.portEdit->setText(config.port > 0 ? QString::number(config.port) : QString());
    dialog.trustCertificateFor(config.tlsFingerprint, config.host, config.port, config.protocol);
    dialog.keyringCheckBox->setChecked(config.passwordInKeyring);
    dialog.keyFileEdit->setText(config.keyFile);
    dialog.connectionsBox->setCurrentIndex(
        std::clamp(config.connections, 1, Configuration::MaxConnections) - 1);
    dialog.setUserDialogs(&shell);
}

bool takeFtpConfig(AppState& state, Shell& shell, FtpConfigDialog& dialog, int result) {
    if (result != FtpConfigDialog::ResultOk && result != FtpConfigDialog::ResultSaveAs)
        return false;
    Configuration& config = state.config;
    // Taken as typed: nothing is trimmed or checked here, but a port typed after the host.
    QString host = dialog.hostEdit->text();
    int port = dialog.portEdit->text().toInt();
    takePortFromHost(host, port);
    const auto protocol = static_cast<SiteProtocol>(dialog.protocolBox->currentIndex());
    // A certificate was trusted for one server (the configuration's, or one that Test or Detect
    // reached): another host, port or protocol forgets it, as does the forget button.
    config.tlsFingerprint = dialog.trustedCertificate();
    if (!dialog.certificateBelongsTo(host, port, protocol))
        config.tlsFingerprint.clear();
    config.host = host;
    config.port = port;
    config.protocol = protocol;
    config.user = dialog.userEdit->text();
    config.directory = dialog.directoryEdit->text();
    config.password = dialog.passwordEdit->text();
    if (!config.password.isEmpty())
        config.passwordUnknown = false;
    // Kept for SFTP only; another protocol has no use for it.
    config.keyFile = protocol == SiteProtocol::Sftp ? dialog.keyFileEdit->text() : QString();
    // Where the password goes takes effect with the next save.
    config.passwordInKeyring = dialog.keyringCheckBox->isChecked();
    config.connections = dialog.connectionsBox->currentIndex() + 1;
    config.name = dialog.nameEdit->text();
    config.publicUrl = dialog.publicUrlEdit->text();
    shell.setCommandEnabled(MenuCommand::SaveConfig, true);
    return result == FtpConfigDialog::ResultSaveAs;
}
