#pragma once

#include <QString>
#include <cstdint>

// How the user's web space is reached: plain FTP, FTP over explicit TLS, SFTP over SSH, or FTP
// over implicit TLS (TLS from the first byte, port 990 by default). The file keeps them by name.
enum class SiteProtocol { Ftp, Ftps, Sftp, FtpsImplicit };

// The configuration record: the FTP account, the configuration's name, the public address of the
// page and the posting defaults. Its file form is written and read by the config module.
struct Configuration {
    QString host;
    // The blog directory below the account's root.
    QString directory;
    QString user;
    QString password;
    // The password lives in the system keyring, and the file says so instead of holding it.
    bool passwordInKeyring = false;
    // The keyring did not give the password when the file was read, and the user typed none:
    // password is empty, but the real one may still be in the keyring and must not be replaced.
    bool passwordUnknown = false;
    // SFTP: the private key file to log in with (when the password is empty), "~/" for the home
    // folder; empty for the SSH agent, the IdentityFile of ~/.ssh/config and the default keys.
    QString keyFile;
    SiteProtocol protocol = SiteProtocol::Ftp;
    // The server's port; 0 means the protocol's default (21 for FTP and FTPS, 22 for SFTP).
    std::int32_t port = 0;
    // FTPS: the SHA-256 fingerprint (colon-separated hex) of a certificate that the user chose
    // to trust for this site although the system's certificate store does not vouch for it.
    QString tlsFingerprint;
    // How many connections an upload may use at once for the files other than the page.
    std::int32_t connections = DefaultConnections;
    static constexpr std::int32_t DefaultConnections = 3;
    static constexpr std::int32_t MaxConnections = 8;
    // The configuration's name, shown as the window caption.
    QString name;
    QString publicUrl;
    // Posting defaults: picture width step (1..8), JPEG quality step (1..10), picture alignment
    // ("left", "right" or "none") and the style sheet's file name in the css folder.
    std::int32_t widthStep = 0;
    std::int32_t qualityStep = 0;
    QString alignment;
    QString styleSheet;
    // Keep posts that drop out of the ten in archive.htm instead of losing them.
    bool keepArchive = false;

    bool operator==(const Configuration&) const = default;
};
