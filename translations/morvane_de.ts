<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>AccountCheckDialog</name>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Archive</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AtomicFile</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BlogBackup</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is no usable blog backup: %2. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an entry has no name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; points outside the blog folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is no plain file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is no compressed tar archive (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is damaged (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; has no usable size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it ends in the middle of &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds no manifest of a blog backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its manifest is not one of a blog backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it was made by a newer version of the program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is not in its manifest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is there twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; does not match its digest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; of its manifest is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is no blog file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds no blog (no header.htm and footer.htm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1: what was written reads back differently</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The blog was restored; the previous folder is kept as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot move %1 aside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>backing up blog...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>backup done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backed up %1 post(s), %2 picture(s) and %3 file(s) in all to %4.%5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> The configuration %1 went with it, without its password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>checking backup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>backup refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore the blog from the backup of %1?<byte value="xd"/>
It holds %2 post(s) and %3 picture(s).<byte value="xd"/>
The blog folder %4 is replaced; the present one is kept beside it as a backup of its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restoring blog...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>restore done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The blog was restored. The previous blog folder is kept as %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BlogFolder</name>
    <message>
        <source>The blog folder %1 is not writable, so %2 could not be created.
%3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BlogSnapshot</name>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot delete %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ColorPickerDialog</name>
    <message>
        <source>Pick Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>black</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>maroon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>olive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>navy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>teal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>gray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>silver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fuchsia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aqua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>

If the keyring was just restarted, try again; if it keeps failing, restart the program, or log out and in again so that the desktop starts the keyring anew.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keyring holds no password for %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keyring is locked, so the password for %1 could not be read from it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No system keyring is running, so the password for %1 could not be read from it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keyring did not give the password for %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no system keyring is running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system keyring is locked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system keyring answered: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password for %1 could not be read from the system keyring, so it is not known. Type it to save it in the configuration file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password could not be stored in the system keyring: %1

Save it in the configuration file instead?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite existing file *%1* ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConnectionLogWindow</name>
    <message>
        <source>Connection Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log is kept in memory only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also written to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;opy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditorRecovery</name>
    <message>
        <source>Cannot write %1: the folder cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FtpConfigDialog</name>
    <message>
        <source>FTP Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FTP over TLS (explicit)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SFTP (SSH)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FTP over TLS (implicit)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Forget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The private key to log in with when the password is empty, such as ~/.ssh/id_blog. Empty: the SSH agent, the IdentityFile of ~/.ssh/config and the default keys. A passphrase is asked when it is needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep the password in the system keyring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Config stores the password in the desktop&apos;s keyring (GNOME Keyring, KWallet) instead of the configuration file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log in with these settings, enter the blog folder and try writing a file there. Nothing else is changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Detect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find the most secure protocol on which this user and password log in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How many files an upload sends at once, each over a connection of its own. The page always goes last, alone. A server that allows fewer connections is used with fewer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save as...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Config name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Public URL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host sub directory:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certificate:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co&amp;nnections:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>K&amp;ey file:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No certificate is trusted for this site beyond the system&apos;s.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forget the certificate trusted for this site (SHA-256 %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account works with these settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The account does not work yet with these settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 on port %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only plain FTP logs in on %1 (%2). It sends your password readable to anyone on the way.

Use plain FTP all the same?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 logs in on %2.

Use it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protocol and port now hold %1; OK keeps them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found a way to log in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No way to log in was found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kept in the keyring, not read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HostName</name>
    <message>
        <source>Invalid FTP server: &quot;%1&quot; is no host name or address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid FTP user account!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JpegWriter</name>
    <message>
        <source>There is no picture to compress.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot compress the picture: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Picture &amp;description:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what the picture shows (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align image:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File... |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New Post</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit &amp;Published Posts...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Load Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit &amp;FTP Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit &amp;Design Config</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sync From Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Upload Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload Complete, &amp;All Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send every file, also those the server already holds unchanged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Back Up Blog...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the whole blog, its pictures and the configuration in one file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Restore Blog...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring back the blog folder from a backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clear Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup &amp;Old Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAVE &amp;LOCAL |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFFLINE &amp;PREVIEW |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;UPLOAD POST |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;ONLINE FRAME |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;BROWSER VIEW |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Online Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection &amp;Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the exchange with the server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lan&amp;guage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load and save actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compile post into blog and upload all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save post and display local preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display locally compiled table of posts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display published version in frame</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open online version in browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display version and help information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop down to display calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put HEADER here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double click to paste clipboard to header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put ARTICLE here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double click to paste clipboard to body</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag image from windows explorer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Align image position in blog post</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Better quality -&gt; more data volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set proportional image width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview in Internet Explorer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INI-Files (*.ini)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text-Files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back Up Blog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blog Backups (*.tar.gz)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Blog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>post updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The headline or article has changes that SAVE LOCAL did not save yet.

Replace them anyway?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;UPDATE POST |</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Correct the published post and upload it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The newest post has not been published completely yet.

Publish it with UPLOAD POST first; then published posts can be corrected or deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no published post to edit yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the post &quot;%1&quot; from the blog?

The older posts move up one place, and the page is published again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>post deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>editing published post file%1.htm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>show local html</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>displaying online version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display online page in standard browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The windows speak the new language from the next start of the program on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The language cannot be kept: %1 cannot be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>recovery cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The post &quot;%1&quot; was not saved when the program last ended. It was kept on %2.

Put it back into the editor?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>editor restored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageMerge</name>
    <message>
        <source>218 - header.htm missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>save picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The post being corrected is no longer among the ten published posts: the posts have changed since it was loaded.

The editor keeps its text: UPLOAD POST publishes it as a new post.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>preview post</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>merge html</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>locally saved html</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PictureDrop</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PictureFormats</name>
    <message>
        <source>Unsupported image file, or not an image!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Accepted picture files: .jpg, .jpeg, .png, .gif, .bmp, .tif, .tiff, .ico, .heic, .heif, .webp and .avif.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can drop only one image file at a time!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PicturePanel</name>
    <message>
        <source>Choose Picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.ico *.heic *.heif *.webp *.avif *.JPG *.JPEG *.PNG *.GIF *.BMP *.TIF *.TIFF *.ICO *.HEIC *.HEIF *.WEBP *.AVIF)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag Image Here</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PicturePipeline</name>
    <message>
        <source>The picture is too tall to be made %1 pixels wide.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PictureReader</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PostFiles</name>
    <message>
        <source>processing file: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PostListDialog</name>
    <message>
        <source>Published Posts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Choose a published post:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PostingConfigDialog</name>
    <message>
        <source>Posting Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard image width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard image quality:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard image alignment:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select CSS-File from subfolder ../CSS/</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep older posts in archive.htm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgressDialog</name>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>%1<byte value="xd"/>
 not found on disk!<byte value="xd"/>
Search by FTP?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blog folder: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>Unknown error %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TextFile</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Texts</name>
    <message>
        <source>Picture Width: %1px</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picture Quality: %1%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Trash</name>
    <message>
        <source> and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 local file(s) %2 went to the Trash (%3): %4.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
