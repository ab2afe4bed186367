<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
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
    <name>SystemError</name>
    <message>
        <source>Unknown error %1</source>
        <translation>Unbekannter Fehler %1</translation>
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
</TS>
