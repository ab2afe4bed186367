<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AccountCheck</name>
    <message>
        <source>FTP over TLS (explicit)</source>
        <translation>FTP über TLS (explizit)</translation>
    </message>
    <message>
        <source>FTP over TLS (implicit)</source>
        <translation>FTP über TLS (implizit)</translation>
    </message>
    <message>
        <source>The certificate was not trusted: nothing was sent.</source>
        <translation>Dem Zertifikat wurde nicht vertraut: Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The host key was not trusted: nothing was sent.</source>
        <translation>Dem Host-Schlüssel wurde nicht vertraut: Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1

Enter the passphrase of the key:</source>
        <translation>%1

Geben Sie die Passphrase des Schlüssels ein:</translation>
    </message>
    <message>
        <source> The full path tried is %1.</source>
        <translation> Versucht wurde der vollständige Pfad %1.</translation>
    </message>
    <message>
        <source> The server logged in to %1 and takes the folder from /, so a blog below %1 needs the folder %2%3.</source>
        <translation> Der Server meldet in %1 an und nimmt den Ordner ab /; ein Blog unterhalb von %1 braucht daher den Ordner %2%3.</translation>
    </message>
    <message>
        <source>Entering the folder %1...</source>
        <translation>Ordner %1 wird geöffnet...</translation>
    </message>
    <message>
        <source>The folder %1 does not exist on the server.</source>
        <translation>Der Ordner %1 existiert auf dem Server nicht.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be entered on the server: %2</source>
        <translation>Der Ordner %1 lässt sich auf dem Server nicht öffnen: %2</translation>
    </message>
    <message>
        <source>Entered the folder %1.</source>
        <translation>Ordner %1 geöffnet.</translation>
    </message>
    <message>
        <source>Entered the folder %1 (%2 on the server).</source>
        <translation>Ordner %1 geöffnet (%2 auf dem Server).</translation>
    </message>
    <message>
        <source>The folder %1 cannot be listed: %2</source>
        <translation>Der Inhalt des Ordners %1 lässt sich nicht auflisten: %2</translation>
    </message>
    <message>
        <source>Files can be written and renamed in %1.</source>
        <translation>In %1 lassen sich Dateien schreiben und umbenennen.</translation>
    </message>
    <message>
        <source>Files can be written in %1, but not renamed (%2). Uploads then write each file straight over its name.</source>
        <translation>In %1 lassen sich Dateien schreiben, aber nicht umbenennen (%2). Beim Hochladen wird dann jede Datei direkt überschrieben.</translation>
    </message>
    <message>
        <source>The test file %1 could not be deleted in %2 (%3). Delete it by hand.</source>
        <translation>Die Testdatei %1 ließ sich in %2 nicht löschen (%3). Löschen Sie sie von Hand.</translation>
    </message>
    <message>
        <source>Cannot write the test file %1: %2</source>
        <translation>Die Testdatei %1 lässt sich nicht schreiben: %2</translation>
    </message>
    <message>
        <source>Writing the test file %1...</source>
        <translation>Testdatei %1 wird geschrieben...</translation>
    </message>
    <message>
        <source>Files cannot be written in %1. %2</source>
        <translation>In %1 lassen sich keine Dateien schreiben. %2</translation>
    </message>
    <message>
        <source>The folder %1 is there.</source>
        <translation>Der Ordner %1 ist vorhanden.</translation>
    </message>
    <message>
        <source>Making the folder %1...</source>
        <translation>Ordner %1 wird angelegt...</translation>
    </message>
    <message>
        <source>The folder %1 is missing. %2</source>
        <translation>Der Ordner %1 fehlt. %2</translation>
    </message>
    <message>
        <source>The folder %1 was missing and has been made (uploads need it).</source>
        <translation>Der Ordner %1 fehlte und wurde angelegt (das Hochladen braucht ihn).</translation>
    </message>
    <message>
        <source>Connecting to %1 on port %2 with %3...</source>
        <translation>Verbindung mit %1 auf Port %2 über %3...</translation>
    </message>
    <message>
        <source>Logged in as %1.</source>
        <translation>Angemeldet als %1.</translation>
    </message>
    <message>
        <source>Logged in as %1 to the folder %2.</source>
        <translation>Angemeldet als %1 im Ordner %2.</translation>
    </message>
    <message>
        <source>Plain FTP: the password travels readable over the network. Choose FTP over TLS or SFTP if the server offers one (Detect finds out).</source>
        <translation>Einfaches FTP: Das Passwort geht lesbar durch das Netz. Wählen Sie FTP über TLS oder SFTP, wenn der Server eines davon anbietet (Erkennen findet es heraus).</translation>
    </message>
    <message>
        <source>Cancelled: the test file %1 may be left in %2.</source>
        <translation>Abgebrochen: Die Testdatei %1 liegt möglicherweise noch in %2.</translation>
    </message>
    <message>
        <source>: not tried, as the server speaks an encrypted protocol.</source>
        <translation>: nicht versucht, da der Server ein verschlüsseltes Protokoll spricht.</translation>
    </message>
    <message>
        <source>Looking for a server on port %1...</source>
        <translation>Server auf Port %1 wird gesucht...</translation>
    </message>
    <message>
        <source>No encrypted connection to %1 works, but a server answers on port %2. Plain FTP sends your password readable to anyone on the way.

Try to log in with plain FTP?</source>
        <translation>Keine verschlüsselte Verbindung mit %1 gelingt, aber auf Port %2 antwortet ein Server. Einfaches FTP sendet Ihr Passwort für jeden auf dem Weg lesbar.

Anmeldung mit einfachem FTP versuchen?</translation>
    </message>
    <message>
        <source>: not tried, as it would send the password readable.</source>
        <translation>: nicht versucht, da dabei das Passwort lesbar gesendet würde.</translation>
    </message>
    <message>
        <source>%1 on port %2</source>
        <translation>%1 auf Port %2</translation>
    </message>
    <message>
        <source>Trying %1...</source>
        <translation>%1 wird versucht...</translation>
    </message>
    <message>
        <source>: logged in as %1.</source>
        <translation>: angemeldet als %1.</translation>
    </message>
    <message>
        <source>No protocol logs in on %1 with this user and password.</source>
        <translation>Mit keinem Protokoll gelingt die Anmeldung bei %1 mit diesem Benutzer und Passwort.</translation>
    </message>
</context>
<context>
    <name>AccountCheckDialog</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Wird angehalten...</translation>
    </message>
    <message>
        <source>Steps</source>
        <translation>Schritte</translation>
    </message>
</context>
<context>
    <name>Archive</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>AtomicFile</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>the file is not open</source>
        <translation>die Datei ist nicht geöffnet</translation>
    </message>
</context>
<context>
    <name>BlogBackup</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 is no usable blog backup: %2. Nothing was changed.</source>
        <translation>%1 ist keine brauchbare Blog-Sicherung: %2. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>an entry has no name</source>
        <translation>ein Eintrag hat keinen Namen</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; points outside the blog folder</source>
        <translation>der Eintrag „%1“ zeigt aus dem Blog-Ordner hinaus</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is no plain file</source>
        <translation>der Eintrag „%1“ ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>Cannot read %1: no such file</source>
        <translation>%1 kann nicht gelesen werden: Die Datei gibt es nicht</translation>
    </message>
    <message>
        <source>it is no compressed tar archive (%1)</source>
        <translation>sie ist kein komprimiertes tar-Archiv (%1)</translation>
    </message>
    <message>
        <source>it is damaged (%1)</source>
        <translation>sie ist beschädigt (%1)</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; has no usable size</source>
        <translation>der Eintrag „%1“ hat keine brauchbare Größe</translation>
    </message>
    <message>
        <source>it ends in the middle of &quot;%1&quot;</source>
        <translation>sie endet mitten in „%1“</translation>
    </message>
    <message>
        <source>it holds no manifest of a blog backup</source>
        <translation>sie enthält kein Inhaltsverzeichnis einer Blog-Sicherung</translation>
    </message>
    <message>
        <source>its manifest is not one of a blog backup</source>
        <translation>ihr Inhaltsverzeichnis ist nicht das einer Blog-Sicherung</translation>
    </message>
    <message>
        <source>it was made by a newer version of the program</source>
        <translation>sie wurde von einer neueren Version des Programms erstellt</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is not in its manifest</source>
        <translation>der Eintrag „%1“ steht nicht in ihrem Inhaltsverzeichnis</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is there twice</source>
        <translation>der Eintrag „%1“ ist doppelt vorhanden</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; does not match its digest</source>
        <translation>der Eintrag „%1“ passt nicht zu seiner Prüfsumme</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; of its manifest is missing</source>
        <translation>der Eintrag „%1“ ihres Inhaltsverzeichnisses fehlt</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is no blog file</source>
        <translation>der Eintrag „%1“ ist keine Blog-Datei</translation>
    </message>
    <message>
        <source>it holds no blog (no header.htm and footer.htm)</source>
        <translation>sie enthält kein Blog (keine header.htm und footer.htm)</translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation>%1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot write %1: what was written reads back differently</source>
        <translation>%1 kann nicht geschrieben werden: Das Geschriebene liest sich anders zurück</translation>
    </message>
    <message>
        <source>The blog was restored; the previous folder is kept as %1</source>
        <translation>Das Blog wurde wiederhergestellt; der vorherige Ordner bleibt als %1 erhalten</translation>
    </message>
    <message>
        <source>Cannot move %1 aside</source>
        <translation>%1 kann nicht beiseitegelegt werden</translation>
    </message>
    <message>
        <source>backing up blog...</source>
        <translation>Blog wird gesichert...</translation>
    </message>
    <message>
        <source>backup done</source>
        <translation>Sicherung fertig</translation>
    </message>
    <message>
        <source>Backed up %1 post(s), %2 picture(s) and %3 file(s) in all to %4.%5</source>
        <translation>%1 Beitrag/Beiträge, %2 Bild(er) und insgesamt %3 Datei(en) nach %4 gesichert.%5</translation>
    </message>
    <message>
        <source> The configuration %1 went with it, without its password.</source>
        <translation> Die Konfiguration %1 wurde mitgesichert, ohne ihr Passwort.</translation>
    </message>
    <message>
        <source>checking backup...</source>
        <translation>Sicherung wird geprüft...</translation>
    </message>
    <message>
        <source>backup refused</source>
        <translation>Sicherung abgelehnt</translation>
    </message>
    <message>
        <source>Restore the blog from the backup of %1?<byte value="xd"/>
It holds %2 post(s) and %3 picture(s).<byte value="xd"/>
The blog folder %4 is replaced; the present one is kept beside it as a backup of its own.</source>
        <translation>Das Blog aus der Sicherung vom %1 wiederherstellen?<byte value="xd"/>
Sie enthält %2 Beitrag/Beiträge und %3 Bild(er).<byte value="xd"/>
Der Blog-Ordner %4 wird ersetzt; der jetzige bleibt daneben als eigene Sicherung erhalten.</translation>
    </message>
    <message>
        <source>restoring blog...</source>
        <translation>Blog wird wiederhergestellt...</translation>
    </message>
    <message>
        <source>restore done</source>
        <translation>Wiederherstellung fertig</translation>
    </message>
    <message>
        <source>The blog was restored. The previous blog folder is kept as %1.</source>
        <translation>Das Blog wurde wiederhergestellt. Der vorherige Blog-Ordner bleibt als %1 erhalten.</translation>
    </message>
</context>
<context>
    <name>BlogFolder</name>
    <message>
        <source>The blog folder %1 is not writable, so %2 could not be created.
%3</source>
        <translation>In den Blog-Ordner %1 kann nicht geschrieben werden, daher konnte %2 nicht angelegt werden.
%3</translation>
    </message>
</context>
<context>
    <name>BlogSnapshot</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>Cannot delete %1</source>
        <translation>%1 kann nicht gelöscht werden</translation>
    </message>
</context>
<context>
    <name>Cleanup</name>
    <message>
        <source>Delete oldest files locally and from FTP-Server?</source>
        <translation>Älteste Dateien lokal und vom FTP-Server löschen?</translation>
    </message>
    <message>
        <source>Not enough images to delete</source>
        <translation>Nicht genug Bilder zum Löschen</translation>
    </message>
    <message>
        <source>Clean Up</source>
        <translation>Aufräumen</translation>
    </message>
    <message>
        <source>Removing old files...</source>
        <translation>Alte Dateien entfernen...</translation>
    </message>
    <message>
        <source>Delete the %1 oldest picture(s) that no post shows, locally and from FTP-Server?</source>
        <translation>Die %1 ältesten Bilder, die kein Beitrag zeigt, lokal und vom FTP-Server löschen?</translation>
    </message>
    <message>
        <source>Cancelled...</source>
        <translation>Abgebrochen...</translation>
    </message>
    <message>
        <source>Deleting... %1</source>
        <translation>Wird gelöscht... %1</translation>
    </message>
    <message>
        <source>that the clean-up deleted</source>
        <translation>(beim Aufräumen gelöscht)</translation>
    </message>
</context>
<context>
    <name>ColorPickerDialog</name>
    <message>
        <source>Pick Color</source>
        <translation>Farbe wählen</translation>
    </message>
    <message>
        <source>black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>maroon</source>
        <translation>Kastanienbraun</translation>
    </message>
    <message>
        <source>green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>olive</source>
        <translation>Oliv</translation>
    </message>
    <message>
        <source>navy</source>
        <translation>Marineblau</translation>
    </message>
    <message>
        <source>purple</source>
        <translation>Lila</translation>
    </message>
    <message>
        <source>teal</source>
        <translation>Blaugrün</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>silver</source>
        <translation>Silber</translation>
    </message>
    <message>
        <source>red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>lime</source>
        <translation>Hellgrün</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>fuchsia</source>
        <translation>Fuchsie</translation>
    </message>
    <message>
        <source>aqua</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>white</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>

If the keyring was just restarted, try again; if it keeps failing, restart the program, or log out and in again so that the desktop starts the keyring anew.</source>
        <translation>

Wurde der Schlüsselbund gerade neu gestartet, versuchen Sie es noch einmal; schlägt es weiter fehl, starten Sie das Programm neu oder melden Sie sich ab und wieder an, damit die Arbeitsumgebung den Schlüsselbund neu startet.</translation>
    </message>
    <message>
        <source>The system keyring holds no password for %1.</source>
        <translation>Der Schlüsselbund des Systems enthält kein Passwort für %1.</translation>
    </message>
    <message>
        <source>The system keyring is locked, so the password for %1 could not be read from it.</source>
        <translation>Der Schlüsselbund des Systems ist gesperrt, daher konnte das Passwort für %1 nicht aus ihm gelesen werden.</translation>
    </message>
    <message>
        <source>No system keyring is running, so the password for %1 could not be read from it.</source>
        <translation>Es läuft kein Schlüsselbund des Systems, daher konnte das Passwort für %1 nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The system keyring did not give the password for %1: %2</source>
        <translation>Der Schlüsselbund des Systems hat das Passwort für %1 nicht herausgegeben: %2</translation>
    </message>
    <message>
        <source>no system keyring is running.</source>
        <translation>es läuft kein Schlüsselbund des Systems.</translation>
    </message>
    <message>
        <source>the system keyring is locked.</source>
        <translation>der Schlüsselbund des Systems ist gesperrt.</translation>
    </message>
    <message>
        <source>the system keyring answered: %1</source>
        <translation>der Schlüsselbund des Systems antwortete: %1</translation>
    </message>
    <message>
        <source>The password for %1 could not be read from the system keyring, so it is not known. Type it to save it in the configuration file.</source>
        <translation>Das Passwort für %1 konnte nicht aus dem Schlüsselbund des Systems gelesen werden und ist daher unbekannt. Geben Sie es ein, um es in der Konfigurationsdatei zu speichern.</translation>
    </message>
    <message>
        <source>The password could not be stored in the system keyring: %1

Save it in the configuration file instead?</source>
        <translation>Das Passwort konnte nicht im Schlüsselbund des Systems gespeichert werden: %1

Stattdessen in der Konfigurationsdatei speichern?</translation>
    </message>
    <message>
        <source>Unable to read %1</source>
        <translation>%1 kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Overwrite existing file *%1* ?</source>
        <translation>Vorhandene Datei *%1* überschreiben?</translation>
    </message>
</context>
<context>
    <name>ConnectionLogWindow</name>
    <message>
        <source>Connection Log</source>
        <translation>Verbindungsprotokoll</translation>
    </message>
    <message>
        <source>The log is kept in memory only.</source>
        <translation>Das Protokoll wird nur im Speicher gehalten.</translation>
    </message>
    <message>
        <source>Also written to %1</source>
        <translation>Wird auch in %1 geschrieben</translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Exchange with the server</source>
        <translation>Austausch mit dem Server</translation>
    </message>
</context>
<context>
    <name>EditorRecovery</name>
    <message>
        <source>Cannot write %1: the folder cannot be made</source>
        <translation>%1 kann nicht geschrieben werden: Der Ordner kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>EditorSpelling</name>
    <message>
        <source>No suggestions</source>
        <translation>Keine Vorschläge</translation>
    </message>
    <message>
        <source>Add to dictionary</source>
        <translation>Zum Wörterbuch hinzufügen</translation>
    </message>
    <message>
        <source>Spelling &amp;Language</source>
        <translation>&amp;Sprache der Rechtschreibprüfung</translation>
    </message>
</context>
<context>
    <name>FtpClient</name>
    <message>
        <source>A name or login value for the FTP server holds a line break; it was not sent.</source>
        <translation>Ein Name oder Anmeldewert für den FTP-Server enthält einen Zeilenumbruch; er wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>Connection to %1 lost: %2</source>
        <translation>Verbindung mit %1 verloren: %2</translation>
    </message>
    <message>
        <source>The reply from %1 is longer than %2 KiB.</source>
        <translation>Die Antwort von %1 ist länger als %2 KiB.</translation>
    </message>
    <message>
        <source>Connection closed by %1.</source>
        <translation>Verbindung von %1 geschlossen.</translation>
    </message>
    <message>
        <source>Connection to %1 closed in the middle of a reply.</source>
        <translation>Verbindung mit %1 mitten in einer Antwort geschlossen.</translation>
    </message>
    <message>
        <source>Unexpected reply from %1: %2</source>
        <translation>Unerwartete Antwort von %1: %2</translation>
    </message>
    <message>
        <source>nothing moved on the socket</source>
        <translation>auf dem Socket bewegte sich nichts</translation>
    </message>
    <message>
        <source>Could not ask for the digest of %1</source>
        <translation>Die Prüfsumme von %1 ließ sich nicht erfragen</translation>
    </message>
    <message>
        <source>listing the directory on %1</source>
        <translation>beim Auflisten des Verzeichnisses auf %1</translation>
    </message>
    <message>
        <source>Could not list the directory</source>
        <translation>Das Verzeichnis ließ sich nicht auflisten</translation>
    </message>
    <message>
        <source>The server refused the login of user %1.</source>
        <translation>Der Server hat die Anmeldung des Benutzers %1 abgelehnt.</translation>
    </message>
    <message>
        <source>Could not enter the directory %1</source>
        <translation>Das Verzeichnis %1 ließ sich nicht öffnen</translation>
    </message>
    <message>
        <source>Cannot set up TLS: %1</source>
        <translation>TLS lässt sich nicht einrichten: %1</translation>
    </message>
    <message>
        <source>No TLS handshake with %1 within %2 ms.</source>
        <translation>Kein TLS-Handshake mit %1 innerhalb von %2 ms.</translation>
    </message>
    <message>
        <source>TLS handshake with %1 failed: %2</source>
        <translation>TLS-Handshake mit %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>%1 showed no certificate; the connection was refused.</source>
        <translation>%1 hat kein Zertifikat gezeigt; die Verbindung wurde abgelehnt.</translation>
    </message>
    <message>
        <source>The certificate of %1 (port %2) could not be verified: %3.</source>
        <translation>Das Zertifikat von %1 (Port %2) ließ sich nicht überprüfen: %3.</translation>
    </message>
    <message>
        <source>Subject: %1</source>
        <translation>Inhaber: %1</translation>
    </message>
    <message>
        <source>Issuer: %1</source>
        <translation>Aussteller: %1</translation>
    </message>
    <message>
        <source>Valid from %1 to %2</source>
        <translation>Gültig von %1 bis %2</translation>
    </message>
    <message>
        <source>Could not create the directory %1</source>
        <translation>Das Verzeichnis %1 ließ sich nicht anlegen</translation>
    </message>
    <message>
        <source>Could not delete %1</source>
        <translation>%1 ließ sich nicht löschen</translation>
    </message>
    <message>
        <source>Could not rename %1 to %2</source>
        <translation>%1 ließ sich nicht in %2 umbenennen</translation>
    </message>
    <message>
        <source>Cannot open the data connection to %1: %2</source>
        <translation>Die Datenverbindung mit %1 lässt sich nicht öffnen: %2</translation>
    </message>
    <message>
        <source>the server sent %1 of the %2 bytes it announced</source>
        <translation>der Server hat %1 der angekündigten %2 Bytes gesendet</translation>
    </message>
    <message>
        <source>no answer within %1 ms</source>
        <translation>keine Antwort innerhalb von %1 ms</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 lässt sich nicht lesen: %2</translation>
    </message>
    <message>
        <source>the server sent more than the %1 bytes it announced</source>
        <translation>der Server hat mehr als die angekündigten %1 Bytes gesendet</translation>
    </message>
    <message>
        <source>the server sent more than %1 bytes for a file it announced with %2</source>
        <translation>der Server hat mehr als %1 Bytes für eine Datei gesendet, die er mit %2 angekündigt hat</translation>
    </message>
    <message>
        <source>The directory listing from %1 is longer than %2 MiB; the connection was closed.</source>
        <translation>Die Verzeichnisliste von %1 ist länger als %2 MiB; die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>Transfer aborted.</source>
        <translation>Übertragung abgebrochen.</translation>
    </message>
    <message>
        <source>No TLS handshake on the data connection with %1 within %2 ms.</source>
        <translation>Kein TLS-Handshake auf der Datenverbindung mit %1 innerhalb von %2 ms.</translation>
    </message>
    <message>
        <source>The data connection to %1 showed another certificate than the control connection; the connection was closed.</source>
        <translation>Die Datenverbindung mit %1 hat ein anderes Zertifikat gezeigt als die Steuerverbindung; die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>TLS on the data connection failed (%1): %2</source>
        <translation>TLS auf der Datenverbindung fehlgeschlagen (%1): %2</translation>
    </message>
    <message>
        <source>Nothing moved for %1 s while %2.</source>
        <translation>%1 s lang bewegte sich nichts %2.</translation>
    </message>
    <message>
        <source>Could not send %1</source>
        <translation>%1 ließ sich nicht senden</translation>
    </message>
    <message>
        <source>sending %1 to %2</source>
        <translation>beim Senden von %1 an %2</translation>
    </message>
    <message>
        <source>Could not download %1</source>
        <translation>%1 ließ sich nicht herunterladen</translation>
    </message>
    <message>
        <source>receiving %1 from %2</source>
        <translation>beim Empfangen von %1 von %2</translation>
    </message>
    <message>
        <source>%1 does not encrypt data connections (PROT P: %2); the connection was closed.</source>
        <translation>%1 verschlüsselt keine Datenverbindungen (PROT P: %2); die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>%1 sent more than its consent to TLS before TLS was up; the connection was refused.</source>
        <translation>%1 hat vor dem Aufbau von TLS mehr als seine Zustimmung zu TLS gesendet; die Verbindung wurde abgelehnt.</translation>
    </message>
</context>
<context>
    <name>FtpConfigDialog</name>
    <message>
        <source>FTP Configuration</source>
        <translation>FTP-Konfiguration</translation>
    </message>
    <message>
        <source>FTP over TLS (explicit)</source>
        <translation>FTP über TLS (explizit)</translation>
    </message>
    <message>
        <source>SFTP (SSH)</source>
        <translation>SFTP (SSH)</translation>
    </message>
    <message>
        <source>FTP over TLS (implicit)</source>
        <translation>FTP über TLS (implizit)</translation>
    </message>
    <message>
        <source>&amp;Forget</source>
        <translation>Ver&amp;gessen</translation>
    </message>
    <message>
        <source>The private key to log in with when the password is empty, such as ~/.ssh/id_blog. Empty: the SSH agent, the IdentityFile of ~/.ssh/config and the default keys. A passphrase is asked when it is needed.</source>
        <translation>Der private Schlüssel für die Anmeldung, wenn das Passwort leer ist, etwa ~/.ssh/id_blog. Leer: der SSH-Agent, die IdentityFile aus ~/.ssh/config und die Standardschlüssel. Eine Passphrase wird erfragt, wenn sie gebraucht wird.</translation>
    </message>
    <message>
        <source>&amp;Keep the password in the system keyring</source>
        <translation>Passwort im Schlüssel&amp;bund des Systems aufbewahren</translation>
    </message>
    <message>
        <source>Save Config stores the password in the desktop&apos;s keyring (GNOME Keyring, KWallet) instead of the configuration file.</source>
        <translation>Konfiguration speichern legt das Passwort im Schlüsselbund der Arbeitsumgebung ab (GNOME Keyring, KWallet) statt in der Konfigurationsdatei.</translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation>&amp;Testen</translation>
    </message>
    <message>
        <source>Log in with these settings, enter the blog folder and try writing a file there. Nothing else is changed.</source>
        <translation>Mit diesen Einstellungen anmelden, in den Blog-Ordner wechseln und dort probeweise eine Datei schreiben. Sonst wird nichts verändert.</translation>
    </message>
    <message>
        <source>&amp;Detect</source>
        <translation>&amp;Erkennen</translation>
    </message>
    <message>
        <source>Find the most secure protocol on which this user and password log in.</source>
        <translation>Das sicherste Protokoll finden, über das sich dieser Benutzer mit diesem Passwort anmeldet.</translation>
    </message>
    <message>
        <source>How many files an upload sends at once, each over a connection of its own. The page always goes last, alone. A server that allows fewer connections is used with fewer.</source>
        <translation>Wie viele Dateien ein Hochladen gleichzeitig sendet, jede über eine eigene Verbindung. Die Seite kommt immer zuletzt und allein. Ein Server, der weniger Verbindungen erlaubt, wird mit weniger genutzt.</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Save as...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Config name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Host:</source>
        <translation>Host:</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Public URL:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Host sub directory:</source>
        <translation>Unterordner auf dem Host:</translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation>Protokoll:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Certificate:</source>
        <translation>Zertifikat:</translation>
    </message>
    <message>
        <source>Co&amp;nnections:</source>
        <translation>&amp;Verbindungen:</translation>
    </message>
    <message>
        <source>K&amp;ey file:</source>
        <translation>&amp;Schlüssel:</translation>
    </message>
    <message>
        <source>No certificate is trusted for this site beyond the system&apos;s.</source>
        <translation>Für diese Site wird keinem Zertifikat über die des Systems hinaus vertraut.</translation>
    </message>
    <message>
        <source>Forget the certificate trusted for this site (SHA-256 %1).</source>
        <translation>Das Zertifikat vergessen, dem für diese Site vertraut wird (SHA-256 %1).</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Testen</translation>
    </message>
    <message>
        <source>The account works with these settings.</source>
        <translation>Das Konto funktioniert mit diesen Einstellungen.</translation>
    </message>
    <message>
        <source>The account does not work yet with these settings.</source>
        <translation>Das Konto funktioniert mit diesen Einstellungen noch nicht.</translation>
    </message>
    <message>
        <source>Detect</source>
        <translation>Erkennen</translation>
    </message>
    <message>
        <source>%1 on port %2</source>
        <translation>%1 auf Port %2</translation>
    </message>
    <message>
        <source>Only plain FTP logs in on %1 (%2). It sends your password readable to anyone on the way.

Use plain FTP all the same?</source>
        <translation>Auf %1 (%2) meldet sich nur unverschlüsseltes FTP an. Es sendet Ihr Passwort für jeden auf dem Weg lesbar.

Trotzdem unverschlüsseltes FTP verwenden?</translation>
    </message>
    <message>
        <source>%1 logs in on %2.

Use it?</source>
        <translation>%1 meldet sich auf %2 an.

Verwenden?</translation>
    </message>
    <message>
        <source>Protocol and port now hold %1; OK keeps them.</source>
        <translation>Protokoll und Port sind jetzt auf %1 gesetzt; OK übernimmt sie.</translation>
    </message>
    <message>
        <source>Found a way to log in.</source>
        <translation>Eine Möglichkeit zur Anmeldung wurde gefunden.</translation>
    </message>
    <message>
        <source>No way to log in was found.</source>
        <translation>Es wurde keine Möglichkeit zur Anmeldung gefunden.</translation>
    </message>
    <message>
        <source>kept in the keyring, not read</source>
        <translation>im Schlüsselbund, nicht gelesen</translation>
    </message>
    <message>
        <source>Config name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Public URL</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Host sub directory</source>
        <translation>Unterordner auf dem Host</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Protocol</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Empty for the protocol&apos;s default port</source>
        <translation>Leer für den Standardport des Protokolls</translation>
    </message>
    <message>
        <source>Forget certificate</source>
        <translation>Zertifikat vergessen</translation>
    </message>
    <message>
        <source>Key file</source>
        <translation>Schlüsseldatei</translation>
    </message>
    <message>
        <source>Connections</source>
        <translation>Verbindungen</translation>
    </message>
</context>
<context>
    <name>FullUpload</name>
    <message>
        <source>send image: %1</source>
        <translation>Bild senden: %1</translation>
    </message>
    <message>
        <source>put htm file: %1</source>
        <translation>htm-Datei senden: %1</translation>
    </message>
    <message>
        <source>%1 not found!</source>
        <translation>%1 nicht gefunden!</translation>
    </message>
    <message>
        <source>send %1: %2 bytes</source>
        <translation>%1 senden: %2 Bytes</translation>
    </message>
    <message>
        <source>read remote dir </source>
        <translation>Verzeichnis auf dem Server lesen </translation>
    </message>
    <message>
        <source>send %1= %2 bytes</source>
        <translation>%1 senden = %2 Bytes</translation>
    </message>
    <message>
        <source>Cannot write the page to send: %1</source>
        <translation>Die zu sendende Seite lässt sich nicht schreiben: %1</translation>
    </message>
    <message>
        <source>send index.htm: %1 bytes</source>
        <translation>index.htm senden: %1 Bytes</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>Sending files to server...</source>
        <translation>Dateien senden...</translation>
    </message>
    <message>
        <source>put all files to host</source>
        <translation>alle Dateien zum Server senden</translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation>Verbindung trennen</translation>
    </message>
</context>
<context>
    <name>HostName</name>
    <message>
        <source>Invalid FTP server: &quot;%1&quot; is no host name or address.</source>
        <translation>Ungültiger FTP-Server: „%1“ ist kein Hostname und keine Adresse.</translation>
    </message>
    <message>
        <source>Invalid FTP user account!</source>
        <translation>Ungültiges FTP-Benutzerkonto!</translation>
    </message>
</context>
<context>
    <name>JpegWriter</name>
    <message>
        <source>There is no picture to compress.</source>
        <translation>Es gibt kein Bild zum Komprimieren.</translation>
    </message>
    <message>
        <source>Cannot compress the picture: %1</source>
        <translation>Das Bild kann nicht komprimiert werden: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Picture &amp;description:</source>
        <translation>B&amp;ildbeschreibung:</translation>
    </message>
    <message>
        <source>what the picture shows (optional)</source>
        <translation>was das Bild zeigt (freiwillig)</translation>
    </message>
    <message>
        <source>Align image:</source>
        <translation>Bild ausrichten:</translation>
    </message>
    <message>
        <source>left</source>
        <translation>links</translation>
    </message>
    <message>
        <source>no image</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>right</source>
        <translation>rechts</translation>
    </message>
    <message>
        <source>&amp;File... |</source>
        <translation>&amp;Datei... |</translation>
    </message>
    <message>
        <source>&amp;New Post</source>
        <translation>&amp;Neuer Beitrag</translation>
    </message>
    <message>
        <source>Edit &amp;Published Posts...</source>
        <translation>&amp;Veröffentlichte Beiträge bearbeiten...</translation>
    </message>
    <message>
        <source>&amp;Load Config</source>
        <translation>Konfiguration &amp;laden</translation>
    </message>
    <message>
        <source>&amp;Save Config</source>
        <translation>Konfiguration &amp;speichern</translation>
    </message>
    <message>
        <source>Edit &amp;FTP Config</source>
        <translation>&amp;FTP-Konfiguration bearbeiten</translation>
    </message>
    <message>
        <source>Edit &amp;Design Config</source>
        <translation>&amp;Design-Konfiguration bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Sync From Server</source>
        <translation>Vom Server &amp;holen</translation>
    </message>
    <message>
        <source>&amp;Upload Complete</source>
        <translation>&amp;Komplett hochladen</translation>
    </message>
    <message>
        <source>Upload Complete, &amp;All Files</source>
        <translation>Komplett hochladen, &amp;alle Dateien</translation>
    </message>
    <message>
        <source>Send every file, also those the server already holds unchanged</source>
        <translation>Jede Datei senden, auch die, die der Server schon unverändert hat</translation>
    </message>
    <message>
        <source>&amp;Back Up Blog...</source>
        <translation>Blog s&amp;ichern...</translation>
    </message>
    <message>
        <source>Keep the whole blog, its pictures and the configuration in one file</source>
        <translation>Das ganze Blog, seine Bilder und die Konfiguration in einer Datei sichern</translation>
    </message>
    <message>
        <source>&amp;Restore Blog...</source>
        <translation>Blog &amp;wiederherstellen...</translation>
    </message>
    <message>
        <source>Bring back the blog folder from a backup</source>
        <translation>Den Blog-Ordner aus einer Sicherung zurückholen</translation>
    </message>
    <message>
        <source>&amp;Clear Cache</source>
        <translation>&amp;Cache leeren</translation>
    </message>
    <message>
        <source>Cleanup &amp;Old Files</source>
        <translation>Alte Dateien a&amp;ufräumen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>SAVE &amp;LOCAL |</source>
        <translation>LOKAL &amp;SPEICHERN |</translation>
    </message>
    <message>
        <source>OFFLINE &amp;PREVIEW |</source>
        <translation>&amp;VORSCHAU |</translation>
    </message>
    <message>
        <source>&amp;UPLOAD POST |</source>
        <translation>HOCH&amp;LADEN |</translation>
    </message>
    <message>
        <source>&amp;ONLINE FRAME |</source>
        <translation>&amp;ONLINE |</translation>
    </message>
    <message>
        <source>&amp;BROWSER VIEW |</source>
        <translation>&amp;BROWSER |</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>&amp;Online Help</source>
        <translation>&amp;Online-Hilfe</translation>
    </message>
    <message>
        <source>Connection &amp;Log</source>
        <translation>&amp;Verbindungsprotokoll</translation>
    </message>
    <message>
        <source>Show the exchange with the server</source>
        <translation>Den Austausch mit dem Server zeigen</translation>
    </message>
    <message>
        <source>Lan&amp;guage</source>
        <translation>&amp;Sprache</translation>
    </message>
    <message>
        <source>Load and save actions</source>
        <translation>Laden und Speichern</translation>
    </message>
    <message>
        <source>Compile post into blog and upload all</source>
        <translation>Beitrag einfügen, alles hochladen</translation>
    </message>
    <message>
        <source>Save post and display local preview</source>
        <translation>Beitrag speichern, Vorschau zeigen</translation>
    </message>
    <message>
        <source>Display locally compiled table of posts</source>
        <translation>Lokal erstellte Beiträge zeigen</translation>
    </message>
    <message>
        <source>Display published version in frame</source>
        <translation>Veröffentlichte Fassung zeigen</translation>
    </message>
    <message>
        <source>Open online version in browser</source>
        <translation>Online-Fassung im Browser öffnen</translation>
    </message>
    <message>
        <source>Display version and help information</source>
        <translation>Version und Hilfe zeigen</translation>
    </message>
    <message>
        <source>Drop down to display calendar</source>
        <translation>Aufklappen, um den Kalender zu zeigen</translation>
    </message>
    <message>
        <source>Put HEADER here</source>
        <translation>ÜBERSCHRIFT hier</translation>
    </message>
    <message>
        <source>Double click to paste clipboard to header</source>
        <translation>Doppelklick: Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Put ARTICLE here</source>
        <translation>ARTIKEL hier</translation>
    </message>
    <message>
        <source>Double click to paste clipboard to body</source>
        <translation>Doppelklick: Zwischenablage einfügen</translation>
    </message>
    <message>
        <source>Drag image from windows explorer</source>
        <translation>Bild aus dem Dateimanager ziehen</translation>
    </message>
    <message>
        <source>Align image position in blog post</source>
        <translation>Lage des Bildes im Beitrag</translation>
    </message>
    <message>
        <source>Better quality -&gt; more data volume</source>
        <translation>Bessere Qualität -&gt; mehr Daten</translation>
    </message>
    <message>
        <source>Set proportional image width</source>
        <translation>Bildbreite (Seitenverhältnis bleibt)</translation>
    </message>
    <message>
        <source>Preview in Internet Explorer</source>
        <translation>Vorschau im Browser</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>

Password:</source>
        <translation>

Passwort:</translation>
    </message>
    <message>
        <source>INI-Files (*.ini)</source>
        <translation>INI-Dateien (*.ini)</translation>
    </message>
    <message>
        <source>Text-Files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Load Configuration</source>
        <translation>Konfiguration laden</translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation>Konfiguration speichern</translation>
    </message>
    <message>
        <source>Back Up Blog</source>
        <translation>Blog sichern</translation>
    </message>
    <message>
        <source>Blog Backups (*.tar.gz)</source>
        <translation>Blog-Sicherungen (*.tar.gz)</translation>
    </message>
    <message>
        <source>Restore Blog</source>
        <translation>Blog wiederherstellen</translation>
    </message>
    <message>
        <source>post updated</source>
        <translation>Beitrag aktualisiert</translation>
    </message>
    <message>
        <source>The headline or article has changes that SAVE LOCAL did not save yet.

Replace them anyway?</source>
        <translation>Überschrift oder Artikel haben Änderungen, die LOKAL SPEICHERN noch nicht gespeichert hat.

Trotzdem ersetzen?</translation>
    </message>
    <message>
        <source>&amp;UPDATE POST |</source>
        <translation>&amp;AKTUALISIEREN |</translation>
    </message>
    <message>
        <source>Correct the published post and upload it</source>
        <translation>Beitrag berichtigen und hochladen</translation>
    </message>
    <message>
        <source>The newest post has not been published completely yet.

Publish it with UPLOAD POST first; then published posts can be corrected or deleted.</source>
        <translation>Der neueste Beitrag ist noch nicht vollständig veröffentlicht.

Veröffentlichen Sie ihn zuerst mit HOCHLADEN; dann lassen sich veröffentlichte Beiträge berichtigen oder löschen.</translation>
    </message>
    <message>
        <source>There is no published post to edit yet.</source>
        <translation>Es gibt noch keinen veröffentlichten Beitrag zum Bearbeiten.</translation>
    </message>
    <message>
        <source>Delete the post &quot;%1&quot; from the blog?

The older posts move up one place, and the page is published again.</source>
        <translation>Den Beitrag „%1“ aus dem Blog löschen?

Die älteren Beiträge rücken einen Platz auf, und die Seite wird neu veröffentlicht.</translation>
    </message>
    <message>
        <source>post deleted</source>
        <translation>Beitrag gelöscht</translation>
    </message>
    <message>
        <source>editing published post file%1.htm</source>
        <translation>veröffentlichter Beitrag file%1.htm wird bearbeitet</translation>
    </message>
    <message>
        <source>show local html</source>
        <translation>lokales HTML wird gezeigt</translation>
    </message>
    <message>
        <source>displaying online version</source>
        <translation>Online-Fassung wird gezeigt</translation>
    </message>
    <message>
        <source>Display online page in standard browser</source>
        <translation>Online-Seite im Standardbrowser zeigen</translation>
    </message>
    <message>
        <source>The windows speak the new language from the next start of the program on.</source>
        <translation>Die Fenster erscheinen ab dem nächsten Start des Programms in der neuen Sprache.</translation>
    </message>
    <message>
        <source>The language cannot be kept: %1 cannot be written.</source>
        <translation>Die Sprache kann nicht gespeichert werden: %1 kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>recovery cannot be written</source>
        <translation>Wiederherstellung nicht schreibbar</translation>
    </message>
    <message>
        <source>The post &quot;%1&quot; was not saved when the program last ended. It was kept on %2.

Put it back into the editor?</source>
        <translation>Der Beitrag „%1“ war beim letzten Beenden des Programms nicht gespeichert. Er wurde am %2 aufbewahrt.

In den Editor zurückholen?</translation>
    </message>
    <message>
        <source>editor restored</source>
        <translation>Editor wiederhergestellt</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Headline</source>
        <translation>Überschrift</translation>
    </message>
    <message>
        <source>Article</source>
        <translation>Artikel</translation>
    </message>
    <message>
        <source>Transfer</source>
        <translation>Übertragung</translation>
    </message>
    <message>
        <source>Picture description</source>
        <translation>Bildbeschreibung</translation>
    </message>
    <message>
        <source>Picture width</source>
        <translation>Bildbreite</translation>
    </message>
    <message>
        <source>Picture quality</source>
        <translation>Bildqualität</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
</context>
<context>
    <name>PageMerge</name>
    <message>
        <source>218 - header.htm missing</source>
        <translation>218 - header.htm fehlt</translation>
    </message>
    <message>
        <source>save picture</source>
        <translation>Bild wird gespeichert</translation>
    </message>
    <message>
        <source>The post being corrected is no longer among the ten published posts: the posts have changed since it was loaded.

The editor keeps its text: UPLOAD POST publishes it as a new post.</source>
        <translation>Der Beitrag, der berichtigt wird, ist nicht mehr unter den zehn veröffentlichten Beiträgen: Die Beiträge haben sich geändert, seit er geladen wurde.

Der Editor behält seinen Text: HOCHLADEN veröffentlicht ihn als neuen Beitrag.</translation>
    </message>
    <message>
        <source>preview post</source>
        <translation>Vorschau des Beitrags</translation>
    </message>
    <message>
        <source>merge html</source>
        <translation>HTML wird zusammengefügt</translation>
    </message>
    <message>
        <source>locally saved html</source>
        <translation>HTML lokal gespeichert</translation>
    </message>
</context>
<context>
    <name>PeerTrust</name>
    <message>
        <source>%1

Trust this certificate for this site?</source>
        <translation>%1

Diesem Zertifikat für diese Site vertrauen?</translation>
    </message>
    <message>
        <source>The host key of %1 (port %2) is not known yet.

%3

Trust this host key and add it to your known hosts?</source>
        <translation>Der Host-Schlüssel von %1 (Port %2) ist noch nicht bekannt.

%3

Diesem Host-Schlüssel vertrauen und ihn zu Ihren bekannten Hosts hinzufügen?</translation>
    </message>
    <message>
        <source>certificate</source>
        <translation>Zertifikat</translation>
    </message>
    <message>
        <source>host key</source>
        <translation>Host-Schlüssel</translation>
    </message>
    <message>
        <source>WARNING: %1 showed another %2 than the one you have just accepted!

Someone could be intercepting the connection. The connection was closed, and nothing was trusted or sent.

%3</source>
        <translation>WARNUNG: %1 hat ein(en) anderen %2 gezeigt als den, den Sie gerade angenommen haben!

Jemand könnte die Verbindung abhören. Die Verbindung wurde geschlossen; nichts wurde als vertrauenswürdig übernommen oder gesendet.

%3</translation>
    </message>
</context>
<context>
    <name>PictureDrop</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>PictureFormats</name>
    <message>
        <source>Unsupported image file, or not an image!</source>
        <translation>Nicht unterstützte Bilddatei oder kein Bild!</translation>
    </message>
    <message>
        <source>
Accepted picture files: .jpg, .jpeg, .png, .gif, .bmp, .tif, .tiff, .ico, .heic, .heif, .webp and .avif.</source>
        <translation>
Angenommene Bilddateien: .jpg, .jpeg, .png, .gif, .bmp, .tif, .tiff, .ico, .heic, .heif, .webp und .avif.</translation>
    </message>
    <message>
        <source>You can drop only one image file at a time!</source>
        <translation>Es kann nur eine Bilddatei auf einmal abgelegt werden!</translation>
    </message>
</context>
<context>
    <name>PicturePanel</name>
    <message>
        <source>Choose Picture</source>
        <translation>Bild wählen</translation>
    </message>
    <message>
        <source>Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.ico *.heic *.heif *.webp *.avif *.JPG *.JPEG *.PNG *.GIF *.BMP *.TIF *.TIFF *.ICO *.HEIC *.HEIF *.WEBP *.AVIF)</source>
        <translation>Bilder (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.ico *.heic *.heif *.webp *.avif *.JPG *.JPEG *.PNG *.GIF *.BMP *.TIF *.TIFF *.ICO *.HEIC *.HEIF *.WEBP *.AVIF)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Drag Image Here</source>
        <translation>Bild hierher ziehen</translation>
    </message>
    <message>
        <source>Picture: %1</source>
        <translation>Bild: %1</translation>
    </message>
    <message>
        <source>Picture: none</source>
        <translation>Bild: keines</translation>
    </message>
</context>
<context>
    <name>PicturePipeline</name>
    <message>
        <source>The picture is too tall to be made %1 pixels wide.</source>
        <translation>Das Bild ist zu hoch, um %1 Pixel breit zu werden.</translation>
    </message>
</context>
<context>
    <name>PictureReader</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
</context>
<context>
    <name>PostEdit</name>
    <message>
        <source>connecting</source>
        <translation>Verbindung wird hergestellt</translation>
    </message>
    <message>
        <source>read remote file listing...</source>
        <translation>Dateiliste des Servers wird gelesen...</translation>
    </message>
    <message>
        <source>put image file: %1</source>
        <translation>Bilddatei senden: %1</translation>
    </message>
    <message>
        <source>put htm file: %1</source>
        <translation>htm-Datei senden: %1</translation>
    </message>
    <message>
        <source>send index.htm, size= %1 bytes</source>
        <translation>index.htm senden, Größe = %1 Bytes</translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation>Verbindung trennen</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>The post &quot;%1&quot; is no longer among the ten published posts: the posts have changed since it was loaded.

Nothing was changed. %2</source>
        <translation>Der Beitrag „%1“ ist nicht mehr unter den zehn veröffentlichten Beiträgen: Die Beiträge haben sich geändert, seit er geladen wurde.

Es wurde nichts geändert. %2</translation>
    </message>
    <message>
        <source>no feed.xml: set the public URL in File &gt; Edit FTP Config</source>
        <translation>keine feed.xml: Legen Sie die öffentliche URL unter Datei &gt; FTP-Konfiguration bearbeiten fest</translation>
    </message>
    <message>
        <source>put index file: %1</source>
        <translation>Indexdatei senden: %1</translation>
    </message>
    <message>
        <source>put feed file: %1</source>
        <translation>Feed-Datei senden: %1</translation>
    </message>
    <message>
        <source>Cancelled...</source>
        <translation>Abgebrochen...</translation>
    </message>
    <message>
        <source>The editor keeps its text: UPLOAD POST publishes it as a new post.</source>
        <translation>Der Editor behält seinen Text: HOCHLADEN veröffentlicht ihn als neuen Beitrag.</translation>
    </message>
    <message>
        <source>Updating post on server...</source>
        <translation>Beitrag aktualisieren...</translation>
    </message>
    <message>
        <source>insert post</source>
        <translation>Beitrag einfügen</translation>
    </message>
    <message>
        <source>merge html</source>
        <translation>HTML zusammenführen</translation>
    </message>
    <message>
        <source>Removing post from server...</source>
        <translation>Beitrag entfernen...</translation>
    </message>
    <message>
        <source>remove post</source>
        <translation>Beitrag entfernen</translation>
    </message>
</context>
<context>
    <name>PostFiles</name>
    <message>
        <source>processing file: %1</source>
        <translation>Datei wird verarbeitet: %1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>PostListDialog</name>
    <message>
        <source>Published Posts</source>
        <translation>Veröffentlichte Beiträge</translation>
    </message>
    <message>
        <source>&amp;Choose a published post:</source>
        <translation>Veröffentlichten Beitrag &amp;wählen:</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Published posts</source>
        <translation>Veröffentlichte Beiträge</translation>
    </message>
</context>
<context>
    <name>PostUpload</name>
    <message>
        <source>rename files</source>
        <translation>Dateien umbenennen</translation>
    </message>
    <message>
        <source>insert post</source>
        <translation>Beitrag einfügen</translation>
    </message>
    <message>
        <source>merge html</source>
        <translation>HTML zusammenführen</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message>
        <source>Posting article to server...</source>
        <translation>Artikel senden...</translation>
    </message>
    <message>
        <source>connecting</source>
        <translation>Verbindung wird hergestellt</translation>
    </message>
    <message>
        <source>put to host</source>
        <translation>zum Server senden</translation>
    </message>
    <message>
        <source>disconnect</source>
        <translation>Verbindung trennen</translation>
    </message>
    <message>
        <source>read remote file listing...</source>
        <translation>Dateiliste des Servers wird gelesen...</translation>
    </message>
    <message>
        <source>put image file: %1</source>
        <translation>Bilddatei senden: %1</translation>
    </message>
    <message>
        <source>put htm file: %1</source>
        <translation>htm-Datei senden: %1</translation>
    </message>
    <message>
        <source>send index.htm, size= %1 bytes</source>
        <translation>index.htm senden, Größe = %1 Bytes</translation>
    </message>
    <message>
        <source>%1 not found!</source>
        <translation>%1 nicht gefunden!</translation>
    </message>
    <message>
        <source>Can not create CSS directory!</source>
        <translation>Das CSS-Verzeichnis lässt sich nicht anlegen!</translation>
    </message>
    <message>
        <source>put CSS file: %1</source>
        <translation>CSS-Datei senden: %1</translation>
    </message>
</context>
<context>
    <name>PostingConfigDialog</name>
    <message>
        <source>Posting Configuration</source>
        <translation>Beitragskonfiguration</translation>
    </message>
    <message>
        <source>Standard image width:</source>
        <translation>Standard-Bildbreite:</translation>
    </message>
    <message>
        <source>Standard image quality:</source>
        <translation>Standard-Bildqualität:</translation>
    </message>
    <message>
        <source>Standard image alignment:</source>
        <translation>Standard-Bildausrichtung:</translation>
    </message>
    <message>
        <source>left</source>
        <translation>links</translation>
    </message>
    <message>
        <source>no image</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>right</source>
        <translation>rechts</translation>
    </message>
    <message>
        <source>Select CSS-File from subfolder ../CSS/</source>
        <translation>CSS-Datei aus ../CSS/ wählen</translation>
    </message>
    <message>
        <source>&amp;Keep older posts in archive.htm</source>
        <translation>Ältere Beiträge in archive.htm &amp;behalten</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Standard image width</source>
        <translation>Standard-Bildbreite</translation>
    </message>
    <message>
        <source>Standard image quality</source>
        <translation>Standard-Bildqualität</translation>
    </message>
    <message>
        <source>%1 px</source>
        <translation>%1 px</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Style sheet</source>
        <translation>Stylesheet</translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>What is being done now</source>
        <translation>Was gerade getan wird</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Stop the command</source>
        <translation>Den Befehl anhalten</translation>
    </message>
</context>
<context>
    <name>SftpClient</name>
    <message>
        <source>%1 sent a malformed SFTP reply.</source>
        <translation>%1 hat eine fehlerhafte SFTP-Antwort gesendet.</translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation>Nicht verbunden.</translation>
    </message>
    <message>
        <source>Connection to %1 lost.</source>
        <translation>Verbindung mit %1 verloren.</translation>
    </message>
    <message>
        <source>Connection to %1 lost: %2</source>
        <translation>Verbindung mit %1 verloren: %2</translation>
    </message>
    <message>
        <source>%1 closed the connection.</source>
        <translation>%1 hat die Verbindung geschlossen.</translation>
    </message>
    <message>
        <source>%1 sent a malformed SFTP packet.</source>
        <translation>%1 hat ein fehlerhaftes SFTP-Paket gesendet.</translation>
    </message>
    <message>
        <source>%1 answered a request that was never made; the connection was closed.</source>
        <translation>%1 hat auf eine Anfrage geantwortet, die nie gestellt wurde; die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>Could not enter the directory %1</source>
        <translation>Das Verzeichnis %1 ließ sich nicht öffnen</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Kein Verzeichnis</translation>
    </message>
    <message>
        <source>Could not create the directory %1</source>
        <translation>Das Verzeichnis %1 ließ sich nicht anlegen</translation>
    </message>
    <message>
        <source>Could not delete %1</source>
        <translation>%1 ließ sich nicht löschen</translation>
    </message>
    <message>
        <source>Could not rename %1 to %2</source>
        <translation>%1 ließ sich nicht in %2 umbenennen</translation>
    </message>
    <message>
        <source>Could not ask for the size of %1</source>
        <translation>Die Größe von %1 ließ sich nicht erfragen</translation>
    </message>
    <message>
        <source>Could not rename files</source>
        <translation>Dateien ließen sich nicht umbenennen</translation>
    </message>
    <message>
        <source>Could not rename %1 to %2: %3</source>
        <translation>%1 ließ sich nicht in %2 umbenennen: %3</translation>
    </message>
    <message>
        <source>Unexpected reply %1</source>
        <translation>Unerwartete Antwort %1</translation>
    </message>
    <message>
        <source>Unexpected reply %1 from the server.</source>
        <translation>Unerwartete Antwort %1 vom Server.</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 lässt sich nicht lesen: %2</translation>
    </message>
    <message>
        <source>Could not send %1: %2</source>
        <translation>%1 ließ sich nicht senden: %2</translation>
    </message>
    <message>
        <source>the server sent more than the %1 bytes it announced</source>
        <translation>der Server hat mehr als die angekündigten %1 Bytes gesendet</translation>
    </message>
    <message>
        <source>the server sent %1 of the %2 bytes it announced</source>
        <translation>der Server hat %1 der angekündigten %2 Bytes gesendet</translation>
    </message>
    <message>
        <source>Could not list the directory</source>
        <translation>Das Verzeichnis ließ sich nicht auflisten</translation>
    </message>
    <message>
        <source>%1 sent a directory listing without end; the connection was closed.</source>
        <translation>%1 hat eine Verzeichnisliste ohne Ende gesendet; die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>Login to %1 failed: %2</source>
        <translation>Anmeldung bei %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>with the password</source>
        <translation>mit dem Passwort</translation>
    </message>
    <message>
        <source>with the SSH agent or the keys in ~/.ssh</source>
        <translation>mit dem SSH-Agenten oder den Schlüsseln in ~/.ssh</translation>
    </message>
    <message>
        <source> The server takes no passwords, only keys: with the password left empty, Morvane logs in with the SSH agent and the keys in ~/.ssh.</source>
        <translation> Der Server nimmt keine Passwörter, nur Schlüssel: Bei leerem Passwort meldet sich Morvane mit dem SSH-Agenten und den Schlüsseln in ~/.ssh an.</translation>
    </message>
    <message>
        <source> The server does not take passwords.</source>
        <translation> Der Server nimmt keine Passwörter.</translation>
    </message>
    <message>
        <source> The server does not take keys.</source>
        <translation> Der Server nimmt keine Schlüssel.</translation>
    </message>
    <message>
        <source>The server refused the login of user %1.%2</source>
        <translation>Der Server hat die Anmeldung des Benutzers %1 abgelehnt.%2</translation>
    </message>
    <message>
        <source>%1 refused the login of user &quot;%2&quot; %3.%4</source>
        <translation>%1 hat die Anmeldung des Benutzers „%2“ %3 abgelehnt.%4</translation>
    </message>
    <message>
        <source>The key file %1 cannot be read.</source>
        <translation>Die Schlüsseldatei %1 lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source> The server asked more questions than a password login needs.</source>
        <translation> Der Server hat mehr Fragen gestellt, als eine Anmeldung mit Passwort braucht.</translation>
    </message>
    <message>
        <source> The server asks for more than the password.</source>
        <translation> Der Server fragt nach mehr als dem Passwort.</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Datei oder Verzeichnis nicht vorhanden</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>Operation not supported by the server</source>
        <translation>Vorgang vom Server nicht unterstützt</translation>
    </message>
    <message>
        <source>The server reported failure %1</source>
        <translation>Der Server hat Fehler %1 gemeldet</translation>
    </message>
    <message>
        <source>The server is busy: it closed the connection before its SSH greeting, as sshd does while too many logins are under way.</source>
        <translation>Der Server ist ausgelastet: Er hat die Verbindung vor seiner SSH-Begrüßung geschlossen, wie sshd es tut, während zu viele Anmeldungen laufen.</translation>
    </message>
    <message>
        <source>Cannot connect to %1: %2</source>
        <translation>Keine Verbindung mit %1 möglich: %2</translation>
    </message>
    <message>
        <source>The server answers with %1, not with SSH: %2</source>
        <translation>Der Server antwortet mit %1, nicht mit SSH: %2</translation>
    </message>
    <message>
        <source>another protocol</source>
        <translation>einem anderen Protokoll</translation>
    </message>
    <message>
        <source>Cannot start an SSH session.</source>
        <translation>Eine SSH-Sitzung lässt sich nicht starten.</translation>
    </message>
    <message>
        <source>%1 showed no host key.</source>
        <translation>%1 hat keinen Host-Schlüssel gezeigt.</translation>
    </message>
    <message>
        <source>Cannot read the host key of %1.</source>
        <translation>Der Host-Schlüssel von %1 lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>Key type: %1
Fingerprint: %2</source>
        <translation>Schlüsseltyp: %1
Fingerabdruck: %2</translation>
    </message>
    <message>
        <source>Cannot add the host key of %1 to %2: %3</source>
        <translation>Der Host-Schlüssel von %1 lässt sich nicht zu %2 hinzufügen: %3</translation>
    </message>
    <message>
        <source>WARNING: the host key of %1 has changed!

Someone could be intercepting the connection (a man-in-the-middle attack), or the server has been given a new key. The connection was not made, and the key known for %1 stays as it is.

The server now shows this %2 key:
%3

If the change is expected, remove the old key of %1 from ~/.ssh/known_hosts and connect again.</source>
        <translation>WARNUNG: Der Host-Schlüssel von %1 hat sich geändert!

Jemand könnte die Verbindung abfangen (ein Man-in-the-Middle-Angriff), oder der Server hat einen neuen Schlüssel bekommen. Die Verbindung wurde nicht hergestellt, und der für %1 bekannte Schlüssel bleibt, wie er ist.

Der Server zeigt jetzt diesen %2-Schlüssel:
%3

Wenn die Änderung erwartet ist, entfernen Sie den alten Schlüssel von %1 aus ~/.ssh/known_hosts und verbinden Sie sich erneut.</translation>
    </message>
    <message>
        <source>Cannot check the host key of %1: %2</source>
        <translation>Der Host-Schlüssel von %1 lässt sich nicht prüfen: %2</translation>
    </message>
    <message>
        <source>Starting SFTP on %1</source>
        <translation>Start von SFTP auf %1</translation>
    </message>
    <message>
        <source>%1: no channel.</source>
        <translation>%1: kein Kanal.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: the server does not speak SFTP version 3.</source>
        <translation>%1: Der Server spricht nicht SFTP Version 3.</translation>
    </message>
    <message>
        <source>%1: the server named no login directory.</source>
        <translation>%1: Der Server hat kein Anmeldeverzeichnis genannt.</translation>
    </message>
    <message>
        <source>Transfer aborted.</source>
        <translation>Übertragung abgebrochen.</translation>
    </message>
    <message>
        <source>Could not send %1</source>
        <translation>%1 ließ sich nicht senden</translation>
    </message>
    <message>
        <source>Could not download %1</source>
        <translation>%1 ließ sich nicht herunterladen</translation>
    </message>
</context>
<context>
    <name>SiteConnection</name>
    <message>
        <source>The folder %1 does not exist on the server.</source>
        <translation>Der Ordner %1 existiert auf dem Server nicht.</translation>
    </message>
    <message>
        <source>The folder %1 cannot be entered on the server: %2</source>
        <translation>Der Ordner %1 lässt sich auf dem Server nicht öffnen: %2</translation>
    </message>
    <message>
        <source>Check FTP access data!</source>
        <translation>FTP-Zugangsdaten prüfen!</translation>
    </message>
    <message>
        <source>nothing sent: the certificate was not trusted</source>
        <translation>nichts gesendet: Dem Zertifikat wurde nicht vertraut</translation>
    </message>
    <message>
        <source>nothing sent: the host key was not trusted</source>
        <translation>nichts gesendet: Dem Host-Schlüssel wurde nicht vertraut</translation>
    </message>
    <message>
        <source>%1

Enter the passphrase of the key:</source>
        <translation>%1

Geben Sie die Passphrase des Schlüssels ein:</translation>
    </message>
    <message>
        <source>Cancelled...</source>
        <translation>Abgebrochen...</translation>
    </message>
    <message>
        <source>server busy, retry %1 of %2</source>
        <translation>Server ausgelastet, Versuch %1 von %2</translation>
    </message>
    <message>
        <source>The server refused the connection: %1</source>
        <translation>Der Server hat die Verbindung abgelehnt: %1</translation>
    </message>
    <message>
        <source>try to connect...</source>
        <translation>Verbindungsversuch...</translation>
    </message>
    <message>
        <source>disconnected</source>
        <translation>Verbindung getrennt</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Fetching %1...</source>
        <translation>%1 holen...</translation>
    </message>
    <message>
        <source>%1 not on FTP Server<byte value="xd"/>
 new local file generated</source>
        <translation>%1 nicht auf dem FTP-Server<byte value="xd"/>
 neue lokale Datei erzeugt</translation>
    </message>
</context>
<context>
    <name>SiteError</name>
    <message>
        <source>The server did not answer within %1 second.</source>
        <translation>Der Server hat nicht innerhalb von %1 Sekunde geantwortet.</translation>
    </message>
    <message>
        <source>No complete reply from %1 within %2 second.</source>
        <translation>Keine vollständige Antwort von %1 innerhalb von %2 Sekunde.</translation>
    </message>
    <message>
        <source>The server did not answer within %1 seconds.</source>
        <translation>Der Server hat nicht innerhalb von %1 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>No complete reply from %1 within %2 seconds.</source>
        <translation>Keine vollständige Antwort von %1 innerhalb von %2 Sekunden.</translation>
    </message>
    <message>
        <source>The passphrase of the key file %1 is wrong.</source>
        <translation>Die Passphrase der Schlüsseldatei %1 ist falsch.</translation>
    </message>
    <message>
        <source>The key file %1 is protected by a passphrase.</source>
        <translation>Die Schlüsseldatei %1 ist durch eine Passphrase geschützt.</translation>
    </message>
    <message>
        <source>Cancelled.</source>
        <translation>Abgebrochen.</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>%1<byte value="xd"/>
 not found on disk!<byte value="xd"/>
Search by FTP?</source>
        <translation>%1<byte value="xd"/>
 nicht auf der Festplatte gefunden!<byte value="xd"/>
Per FTP suchen?</translation>
    </message>
    <message>
        <source>Blog folder: %1</source>
        <translation>Blog-Ordner: %1</translation>
    </message>
</context>
<context>
    <name>Sync</name>
    <message>
        <source>Skipped %1 server file(s) that are no blog files: %2 and %3 more.</source>
        <translation>%1 Datei(en) des Servers übersprungen, die keine Blog-Dateien sind: %2 und %3 weitere.</translation>
    </message>
    <message>
        <source>Skipped %1 server file(s) that are no blog files: %2.</source>
        <translation>%1 Datei(en) des Servers übersprungen, die keine Blog-Dateien sind: %2.</translation>
    </message>
    <message>
        <source>Cannot write %1: the downloaded file could not take its place</source>
        <translation>%1 lässt sich nicht schreiben: Die heruntergeladene Datei konnte nicht an ihre Stelle treten</translation>
    </message>
    <message>
        <source>that the download replaced</source>
        <translation>(durch das Herunterladen ersetzt)</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Getting files from server...</source>
        <translation>Dateien holen...</translation>
    </message>
    <message>
        <source>transfer files...</source>
        <translation>Dateien übertragen...</translation>
    </message>
    <message>
        <source>getting file: %1</source>
        <translation>Datei holen: %1</translation>
    </message>
    <message>
        <source>Cancelled...</source>
        <translation>Abgebrochen...</translation>
    </message>
    <message>
        <source>loading remote files...</source>
        <translation>Dateien des Servers werden geladen...</translation>
    </message>
    <message>
        <source>sync done</source>
        <translation>Abgleich fertig</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>Unknown error %1</source>
        <translation>Unbekannter Fehler %1</translation>
    </message>
</context>
<context>
    <name>TcpSocket</name>
    <message>
        <source>The host %1 was not found.</source>
        <translation>Der Host %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Host %1 not found.</source>
        <translation>Host %1 nicht gefunden.</translation>
    </message>
    <message>
        <source>Nothing answers on port %1 of %2.</source>
        <translation>Auf Port %1 von %2 antwortet nichts.</translation>
    </message>
    <message>
        <source>Cannot connect to %1: %2</source>
        <translation>Keine Verbindung mit %1 möglich: %2</translation>
    </message>
</context>
<context>
    <name>TextFile</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>Picture Width: %1px</source>
        <translation>Bildbreite: %1px</translation>
    </message>
    <message>
        <source>Picture Quality: %1%</source>
        <translation>Bildqualität: %1%</translation>
    </message>
</context>
<context>
    <name>TlsChannel</name>
    <message>
        <source>TLS error %1</source>
        <translation>TLS-Fehler %1</translation>
    </message>
    <message>
        <source>the connection was closed</source>
        <translation>die Verbindung wurde geschlossen</translation>
    </message>
    <message>
        <source>the certificate is for another host name</source>
        <translation>das Zertifikat gilt für einen anderen Hostnamen</translation>
    </message>
    <message>
        <source>the certificate is for another address</source>
        <translation>das Zertifikat gilt für eine andere Adresse</translation>
    </message>
    <message>
        <source>it is issued by an authority that this system does not trust</source>
        <translation>es ist von einer Stelle ausgestellt, der dieses System nicht vertraut</translation>
    </message>
</context>
<context>
    <name>Trash</name>
    <message>
        <source> and %1 more</source>
        <translation> und %1 weitere</translation>
    </message>
    <message>
        <source>%1 local file(s) %2 went to the Trash (%3): %4.</source>
        <translation>%1 lokale Datei(en) %2 in den Papierkorb verschoben (%3): %4.</translation>
    </message>
</context>
<context>
    <name>Uploader</name>
    <message>
        <source>The server refuses to rename files: they are written over their names directly</source>
        <translation>Der Server verweigert das Umbenennen von Dateien: Sie werden direkt überschrieben</translation>
    </message>
    <message>
        <source>retry %1 of %2: %3</source>
        <translation>Versuch %1 von %2: %3</translation>
    </message>
    <message>
        <source>retry 1 of %1: %2</source>
        <translation>Versuch 1 von %1: %2</translation>
    </message>
    <message>
        <source>The blog on the server has changed since this blog folder last published or fetched it, perhaps from another computer.

Publish over it anyway? Posts published from elsewhere would be lost.</source>
        <translation>Das Blog auf dem Server hat sich geändert, seit dieser Blog-Ordner es zuletzt veröffentlicht oder geholt hat, vielleicht von einem anderen Computer aus.

Trotzdem darüber veröffentlichen? Anderswo veröffentlichte Beiträge gingen verloren.</translation>
    </message>
    <message>
        <source>Nothing published: use Sync From Server first to fetch the blog as the server has it</source>
        <translation>Nichts veröffentlicht: Holen Sie zuerst mit „Vom Server holen“ das Blog, wie der Server es hat</translation>
    </message>
    <message>
        <source>%1 on the server may be cut off: the server takes no other way of replacing it than writing over it, and that failed (%2)</source>
        <translation>%1 auf dem Server ist möglicherweise abgeschnitten: Der Server lässt die Datei nur durch Überschreiben ersetzen, und das ist fehlgeschlagen (%2)</translation>
    </message>
    <message>
        <source>%1 is missing on the server: the server deleted it but took neither its new version nor the file sent again (%2)</source>
        <translation>%1 fehlt auf dem Server: Der Server hat die Datei gelöscht, aber weder ihre neue Fassung noch die erneut gesendete Datei angenommen (%2)</translation>
    </message>
</context>
</TS>
