#pragma once

#include <QString>
#include <QStringView>

#include <string>

// Text that a server chose (greetings, replies, error texts, certificate names) on its way into
// the connection log, a status text or a message.
namespace ServerText {

// The text with every character that would act on a terminal or on the layout of the line
// instead of showing written as an escape: "\t", "\n", "\r", "\x1b" for the other C0 and C1
// control characters and DEL, "\u202e" for format characters (the bidirectional embeddings,
// overrides and isolates, zero-width characters, the byte order mark, soft hyphens) and the line
// and paragraph separators, "\U000e0001" above U+FFFF. Everything else stays as it is.
QString escaped(QStringView text);

} // namespace ServerText

// Keeps the password out of what a server says. Before the password is sent the server cannot
// repeat it, so its greeting and its answer to the user name are shown whole: with the password
// "ok", "331 Username ok, send password." is the server's own text and stays as it is. From the
// password on, a line that holds the password as a word of its own (not inside a longer word,
// as "s" is in "successful") is withheld whole, so that neither the password nor its place in
// the line shows. Every line comes out escaped (ServerText::escaped).
class ServerTextFilter {
public:
    // What a withheld line is shown as.
    static QString withheldLine();

    void setPassword(const QString& password) { m_password = password; }
    // The password is about to go to the server: from now on it may come back.
    void passwordSent() { m_passwordSent = true; }
    // A new connection: nothing has been sent on it yet.
    void reset() { m_passwordSent = false; }

    // One line of server text, without its line end.
    QString line(const QString& text) const;
    // A reply or an error text of one or more lines separated by "\n", as UTF-8 bytes; the
    // lines stay separated by "\n".
    QString text(const std::string& bytes) const;
    QString text(const QString& text) const;

private:
    bool repeatsPassword(const QString& line) const;

    QString m_password;
    bool m_passwordSent = false;
};
