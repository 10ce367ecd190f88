<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="it">
<context>
    <name>AppChecks</name>
    <message>
        <source>Impossibile installare l&apos;applicazione, versione del sistema operativo non supportata!</source>
        <translation>The application cannot be installed: this operating system version is not supported!</translation>
    </message>
    <message>
        <source>Versione minima richiesta: %s.</source>
        <translation>Minimum version required: %s.</translation>
    </message>
    <message>
        <source>Impossibile proseguire con l&apos;operazione richiesta, alcuni moduli dell&apos;applicazione sono in uso!!!<byte value="xd"/>
<byte value="xd"/>
Chiudere tutte le applicazioni aperte e riprovare.</source>
        <translation>The requested operation cannot continue: some modules of the application are in use!!!<byte value="xd"/>
<byte value="xd"/>
Close all open applications and try again.</translation>
    </message>
</context>
<context>
    <name>Chooser</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Choose the application to install</translation>
    </message>
    <message>
        <source>Avanti</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Choose the application to install</translation>
    </message>
    <message>
        <source>Numero [1-%s, invio = 1]:</source>
        <translation>Number [1-%s, Enter = 1]:</translation>
    </message>
    <message>
        <source>Risposta non valida.</source>
        <translation>Invalid answer.</translation>
    </message>
    <message>
        <source>Nessuna installazione trovata accanto al programma di disinstallazione.</source>
        <translation>No installation found next to the uninstall program.</translation>
    </message>
    <message>
        <source>Nessuna applicazione da installare.</source>
        <translation>No application to install.</translation>
    </message>
    <message>
        <source>Operazione non avviata.</source>
        <translation>Operation not started.</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>The application will be downloaded to:</translation>
    </message>
    <message>
        <source>Cartella di installazione:</source>
        <translation>Installation folder:</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Uninstalling the application</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Download the application to install it on another PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repair the application on this PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Download the application and install it on this PC</translation>
    </message>
    <message>
        <source>il setup</source>
        <translation>the setup</translation>
    </message>
    <message>
        <source>Operazione sospesa: %s riprende da dove si era fermata.</source>
        <translation>Operation suspended: %s resumes where it stopped.</translation>
    </message>
    <message>
        <source>Procedere? [s/N]</source>
        <translation>Proceed? [y/N]</translation>
    </message>
    <message>
        <source>Sospensione in corso...</source>
        <translation>Suspending...</translation>
    </message>
    <message>
        <source>Rimozione completata.</source>
        <translation>Removal completed.</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata in:</source>
        <translation>The application has been downloaded to:</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata in:</source>
        <translation>The installation has been completed in:</translation>
    </message>
    <message>
        <source>Operazione sospesa. Avvia di nuovo il setup per riprendere.</source>
        <translation>Operation suspended. Start the setup again to resume.</translation>
    </message>
    <message>
        <source>Operazione non completata.</source>
        <translation>Operation not completed.</translation>
    </message>
    <message>
        <source>ERRORE:</source>
        <translation>ERROR:</translation>
    </message>
    <message>
        <source>Motivo:</source>
        <translation>Reason:</translation>
    </message>
    <message>
        <source>(errore %s)</source>
        <translation>(error %s)</translation>
    </message>
    <message>
        <source>%s di %s file</source>
        <translation>%s of %s files</translation>
    </message>
    <message>
        <source>s</source>
        <translation>y</translation>
    </message>
    <message>
        <source>sì</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>Il programma di installazione deve essere eseguito come amministratore:</source>
        <translation>The setup program must be run as administrator:</translation>
    </message>
    <message>
        <source>Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s.</source>
        <translation>Proxy settings: change them in the [Proxy] section of %s and restart the setup%s.</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Unprotected connection (http):</translation>
    </message>
    <message>
        <source>Premere Ctrl+C per interrompere.</source>
        <translation>Press Ctrl+C to stop.</translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message>
        <source>anno</source>
        <translation>year</translation>
    </message>
    <message>
        <source>anni</source>
        <translation>years</translation>
    </message>
    <message>
        <source>mese</source>
        <translation>month</translation>
    </message>
    <message>
        <source>mesi</source>
        <translation>months</translation>
    </message>
    <message>
        <source>giorno</source>
        <translation>day</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>days</translation>
    </message>
    <message>
        <source>ora</source>
        <translation>hour</translation>
    </message>
    <message>
        <source>ore</source>
        <translation>hours</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>min</translation>
    </message>
    <message>
        <source>sec.</source>
        <translation>sec</translation>
    </message>
</context>
<context>
    <name>FolderChoice</name>
    <message>
        <source>La cartella &quot;%s&quot; scelta per l&apos;installazione del programma non è valida!</source>
        <translation>The folder &quot;%s&quot; chosen for the installation of the program is not valid!</translation>
    </message>
    <message>
        <source>Non è consigliato installare in questa cartella.</source>
        <translation>Installing in this folder is not recommended.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in percorsi di rete.</source>
        <translation>Installing on network paths is not recommended.</translation>
    </message>
    <message>
        <source>Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. C:\Orvo).</source>
        <translation>Installing directly in the ROOT is not recommended; add at least one folder (e.g. C:\Orvo).</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>In attesa di risposta dal server...</source>
        <translation>Waiting for the server to respond...</translation>
    </message>
    <message>
        <source>Si è verificato un errore.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>An error occurred.<byte value="xd"/>
Installation stopped!</translation>
    </message>
    <message>
        <source>Eseguire &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Run &quot;Clear the cache&quot; from the tools menu (ALT+X).</translation>
    </message>
    <message>
        <source>Nessuna connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>No internet connection.<byte value="xd"/>
Installation stopped!</translation>
    </message>
    <message>
        <source>Problemi con la connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Problems with the internet connection.<byte value="xd"/>
Installation stopped!</translation>
    </message>
    <message>
        <source>Installazione interrotta!</source>
        <translation>Installation stopped!</translation>
    </message>
    <message>
        <source>%s di %s</source>
        <translation>%s of %s</translation>
    </message>
    <message>
        <source>%s rimanenti</source>
        <translation>%s remaining</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non fa parte dell&apos;applicazione e occupa il posto di un suo file o di una sua cartella: l&apos;applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.</source>
        <translation>&quot;%s&quot; is not part of the application and stands where one of its files or folders goes: the installed application has not been changed. Move or rename it and try again.</translation>
    </message>
    <message>
        <source>Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>To clear the cache, start the setup with the -REBOOTCLEARCACHE option, then start it again.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Versione:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Installa</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Sospendi</source>
        <translation>Suspend</translation>
    </message>
    <message>
        <source>Strumenti (ALT+X)</source>
        <translation>Tools (ALT+X)</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Elimina la cache</source>
        <translation>Clear the cache</translation>
    </message>
    <message>
        <source>Esporta i file di log ...</source>
        <translation>Export the log files ...</translation>
    </message>
    <message>
        <source>Impostazioni proxy ...</source>
        <translation>Proxy settings ...</translation>
    </message>
    <message>
        <source>Verifica la connessione ...</source>
        <translation>Check the connection ...</translation>
    </message>
    <message>
        <source>Installa l&apos;applicazione nel PC</source>
        <translation>Install the application on this PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Download the application and install it on this PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repair the application on this PC</translation>
    </message>
    <message>
        <source>Ripristina</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata</source>
        <translation>The installation has been completed</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Riprendi</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Uninstalling the application</translation>
    </message>
    <message>
        <source>Disinstalla</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>Rimozione completata</source>
        <translation>Removal completed</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Download the application to install it on another PC</translation>
    </message>
    <message>
        <source>Scarica</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata</source>
        <translation>The application has been downloaded</translation>
    </message>
    <message>
        <source>Quando installi l&apos;applicazione accetti le &lt;a href=&quot;$VAR_URL$&quot;&gt;Condizioni di licenza d&apos;uso&lt;/a&gt; del software Orvo.</source>
        <translation>By installing the application you accept the &lt;a href=&quot;$VAR_URL$&quot;&gt;Licence terms of use&lt;/a&gt; of the Orvo software.</translation>
    </message>
    <message>
        <source>Il setup usa internet, autorizza l&apos;utilizzo della connessione se richiesto. L’antivirus deve consentire il download.</source>
        <translation>The setup uses the internet; allow the connection if asked. The antivirus must allow the download.</translation>
    </message>
    <message>
        <source>Occorre per un altro computer?</source>
        <translation>Need it for another computer?</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà installata in:</source>
        <translation>The application will be installed in:</translation>
    </message>
    <message>
        <source>L&apos;applicazione è installata in:</source>
        <translation>The application is installed in:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>The application will be downloaded to:</translation>
    </message>
    <message>
        <source>Questa operazione rimuoverà tutti i file di programma dal computer.</source>
        <translation>This operation will remove all program files from the computer.</translation>
    </message>
    <message>
        <source>Per completare l&apos;installazione è necessario riavviare il computer.<byte value="xd"/>
Vuoi farlo ora?</source>
        <translation>The computer must be restarted to complete the installation.<byte value="xd"/>
Do you want to restart now?</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Unprotected connection (http):</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Per l&apos;installazione occorrono almeno %s di spazio su disco in &quot;%s&quot;. Liberare dello spazio e riprovare.</source>
        <translation>The installation needs at least %s of disk space on &quot;%s&quot;. Free some space and try again.</translation>
    </message>
    <message>
        <source>Spazio su disco insufficiente per l&apos;inizializzazione del programma di installazione. Liberare almeno %s sull&apos;unità &quot;%s&quot; prima di eseguire il programma di installazione.</source>
        <translation>Not enough disk space to initialise the setup program. Free at least %s on the drive &quot;%s&quot; before running the setup program.</translation>
    </message>
    <message>
        <source>Impossibile esportare in &quot;%s&quot;. Selezionare un&apos;altra cartella.</source>
        <translation>Cannot export to &quot;%s&quot;. Choose another folder.</translation>
    </message>
    <message>
        <source>I file di log sono stati esportati nella cartella &quot;%s&quot;.</source>
        <translation>The log files have been exported to the folder &quot;%s&quot;.</translation>
    </message>
    <message>
        <source>Step %s di %s</source>
        <translation>Step %s of %s</translation>
    </message>
    <message>
        <source>Vuoi eseguire la verifica della connessione internet?</source>
        <translation>Do you want to check the internet connection?</translation>
    </message>
    <message>
        <source>Windows non ha trovato nessuna connessione ad internet.</source>
        <translation>The system found no internet connection.</translation>
    </message>
    <message>
        <source>La connessione internet funziona correttamente.</source>
        <translation>The internet connection works correctly.</translation>
    </message>
    <message>
        <source>Vuoi eliminare i file memorizzati nella cache?</source>
        <translation>Do you want to delete the files stored in the cache?</translation>
    </message>
    <message>
        <source>I file memorizzati nella cache sono stati eliminati:<byte value="xd"/>
%s</source>
        <translation>The files stored in the cache have been deleted:<byte value="xd"/>
%s</translation>
    </message>
    <message>
        <source>Seleziona la cartella in cui esportare i file di log.</source>
        <translation>Choose the folder to export the log files to.</translation>
    </message>
    <message>
        <source>Le Impostazioni del server proxy http sono state modificate.<byte value="xd"/>
Per applicare le nuove impostazioni il programma di installazione verrà chiuso.<byte value="xd"/>
<byte value="xd"/>
Riavvia il programma e procedi con l&apos;installazione.</source>
        <translation>The HTTP proxy server settings have been changed.<byte value="xd"/>
The setup program will close to apply the new settings.<byte value="xd"/>
<byte value="xd"/>
Start the program again and continue with the installation.</translation>
    </message>
    <message>
        <source>La cartella &quot;%s&quot; contiene anche file che non fanno parte del pacchetto offline: sono stati lasciati al loro posto.</source>
        <translation>The folder &quot;%s&quot; also holds files that are not part of the offline package: they have been left in place.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>ATTENZIONE</source>
        <translation>WARNING</translation>
    </message>
    <message>
        <source>INFORMAZIONE</source>
        <translation>INFORMATION</translation>
    </message>
    <message>
        <source>ERRORE</source>
        <translation>ERROR</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Utilizza server proxy http:</source>
        <translation>Use an HTTP proxy server:</translation>
    </message>
    <message>
        <source>Indirizzo:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Nome utente:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Impostazione server proxy http</source>
        <translation>HTTP proxy server settings</translation>
    </message>
    <message>
        <source>Se si utilizza un server proxy specificare la sua configurazione.</source>
        <translation>If you use a proxy server, enter its settings.</translation>
    </message>
    <message>
        <source>Verifica configurazione proxy in corso. Attendere...</source>
        <translation>Checking the proxy settings. Please wait...</translation>
    </message>
    <message>
        <source>Configurazione errata!</source>
        <translation>Wrong settings!</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Caricamento in corso. Attendere...</source>
        <translation>Loading. Please wait...</translation>
    </message>
    <message>
        <source>Analisi sistema in corso. Attendere...</source>
        <translation>Analysing the system. Please wait...</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossibile trovare le librerie necessarie per eseguire l&apos;applicazione!</source>
        <translation>The libraries needed to run the application cannot be found!</translation>
    </message>
    <message>
        <source>Il programma di installazione è stato terminato dal segnale %s. Avviare di nuovo il setup per riprendere l&apos;operazione.</source>
        <translation>The setup program was ended by signal %s. Start the setup again to resume the operation.</translation>
    </message>
    <message>
        <source>Per l&apos;INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI AMMINISTRATORE.</source>
        <translation>ADMINISTRATOR RIGHTS are required to INSTALL the program.</translation>
    </message>
    <message>
        <source>E&apos; stato rilevato che tali privilegi non si posseggono, quindi è necessario accedere al sistema con i diritti di AMMINISTRATORE.</source>
        <translation>You do not have these rights, so you must log on to the system with ADMINISTRATOR rights.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPERATION STOPPED!!!</translation>
    </message>
    <message>
        <source>Il setup è già in esecuzione.</source>
        <translation>The setup is already running.</translation>
    </message>
    <message>
        <source>Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.</source>
        <translation>The setup was started less than 30 seconds ago. Wait a few seconds and try again.</translation>
    </message>
    <message>
        <source>In attesa di risposta dal server %s...</source>
        <translation>Waiting for an answer from the server %s...</translation>
    </message>
    <message>
        <source>Il setup è stato interrotto prima di iniziare: non è stato modificato nulla.</source>
        <translation>The setup was stopped before it began: nothing has been changed.</translation>
    </message>
</context>
<context>
    <name>State</name>
    <message>
        <source>Preparazione setup in corso attendere...</source>
        <translation>Preparing the setup, please wait...</translation>
    </message>
    <message>
        <source>Preparazione setup offline in corso attendere...</source>
        <translation>Preparing the offline setup, please wait...</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>Operation completed.</translation>
    </message>
    <message>
        <source>Operazione sospesa.</source>
        <translation>Operation suspended.</translation>
    </message>
    <message>
        <source>Ripristino file in corso...</source>
        <translation>Restoring files...</translation>
    </message>
    <message>
        <source>Download in corso...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>Salvataggio informazioni di installazione in corso...</source>
        <translation>Saving the installation information...</translation>
    </message>
    <message>
        <source>Generazione del setup offline in corso...</source>
        <translation>Creating the offline setup...</translation>
    </message>
    <message>
        <source>Verifica file in corso...</source>
        <translation>Checking files...</translation>
    </message>
    <message>
        <source>Estrazione file in corso...</source>
        <translation>Extracting files...</translation>
    </message>
    <message>
        <source>Installazione in corso file di programma...</source>
        <translation>Installing program files...</translation>
    </message>
    <message>
        <source>Inizio disinstallazione attendere...</source>
        <translation>Starting the uninstallation, please wait...</translation>
    </message>
    <message>
        <source>Disinstallazione in corso file di programma...</source>
        <translation>Uninstalling program files...</translation>
    </message>
</context>
<context>
    <name>SvnError</name>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>An error occurred during the installation. Run the command &quot;Clear the cache&quot; from the tools menu (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Something is interfering with the installation (for example: an antivirus, antispyware, etc.). Run the command &quot;Clear the cache&quot; from the tools menu (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.).</source>
        <translation>Something is preventing communication between client and server (for example: proxy, firewall, antivirus, etc.).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.</source>
        <translation>Something is preventing correct communication between client and server (for example: proxy, firewall, antivirus, etc.). Check whether the WebDAV protocol is supported.</translation>
    </message>
    <message>
        <source>Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.</source>
        <translation>The proxy server returned an error during the SSL connection; check whether SSL is supported.</translation>
    </message>
    <message>
        <source>Connessione interrotta dal server.</source>
        <translation>Connection closed by the server.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.</source>
        <translation>Cannot connect to the server. Check your internet connection.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host sconosciuto.</source>
        <translation>Cannot connect to the server. Unknown host.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati sono errati.</source>
        <translation>Cannot connect to the server. The host is known, but its associated data is wrong.</translation>
    </message>
    <message>
        <source>Autenticazione del proxy fallita! Nome utente o password errati.</source>
        <translation>Proxy authentication failed! Wrong user name or password.</translation>
    </message>
    <message>
        <source>Autenticazione sul server fallita! Nome utente o password del repository errati.</source>
        <translation>Authentication on the server failed! Wrong repository user name or password.</translation>
    </message>
    <message>
        <source>Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di accesso.</source>
        <translation>Cannot connect to the repository. Check the proxy settings and the login credentials.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Spazio su disco insufficiente.</source>
        <translation>An error occurred during the installation. Not enough disk space.</translation>
    </message>
    <message>
        <source>La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.</source>
        <translation>The internet connection was lost. Check your internet connection.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>An error occurred during the installation. To clear the cache, start the setup with the -REBOOTCLEARCACHE option, then start it again.</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Something is interfering with the installation (for example: an antivirus, antispyware, etc.). To clear the cache, start the setup with the -REBOOTCLEARCACHE option, then start it again.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>L&apos;Applicazione installata nel PC &quot;v. %s&quot; è più aggiornata rispetto a quella che si sta per installare &quot;v. %s&quot;.</source>
        <translation>The application installed on this PC &quot;v. %s&quot; is newer than the one about to be installed &quot;v. %s&quot;.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPERATION STOPPED!!!</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Disinstalla %s</source>
        <translation>Uninstall %s</translation>
    </message>
</context>
<context>
    <name>Trust</name>
    <message>
        <source>&quot;%s&quot; non porta la firma del produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; does not carry the maker&apos;s signature: nothing was installed.</translation>
    </message>
    <message>
        <source>La firma di &quot;%s&quot; non è leggibile: non è stato installato nulla.</source>
        <translation>The signature of &quot;%s&quot; cannot be read: nothing was installed.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è firmato con una chiave che questo setup non conosce: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; is signed with a key this setup does not know: nothing was installed.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è stato modificato dopo la firma del produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; was changed after the maker signed it: nothing was installed.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non descrive questa versione del setup: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; does not describe this release of the setup: nothing was installed.</translation>
    </message>
    <message>
        <source>Il file di dati &quot;%s&quot; non è quello firmato dal produttore: non è stato installato nulla.</source>
        <translation>The data file &quot;%s&quot; is not the one the maker signed: nothing was installed.</translation>
    </message>
    <message>
        <source>Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.</source>
        <translation>The maker&apos;s keys of this setup cannot be read: nothing was installed.</translation>
    </message>
    <message>
        <source>Il manifesto del rilascio &quot;%s&quot; non si può scaricare: non è stato installato nulla.</source>
        <translation>The release manifest &quot;%s&quot; cannot be downloaded: nothing was installed.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è di un altro rilascio: non è stato installato nulla.</source>
        <translation>The manifest &quot;%s&quot; belongs to another release: nothing was installed.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è scaduto: non è stato installato nulla.</source>
        <translation>The manifest &quot;%s&quot; has expired: nothing was installed.</translation>
    </message>
    <message>
        <source>Il file &quot;%s&quot; non è quello firmato dal produttore nel manifesto del rilascio: non è stato installato nulla.</source>
        <translation>The file &quot;%s&quot; is not the one the maker signed in the release manifest: nothing was installed.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato dal produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; offers release %s, older than the installed one (%s), without a downgrade signed by the maker: nothing was installed.</translation>
    </message>
</context>
</TS>
