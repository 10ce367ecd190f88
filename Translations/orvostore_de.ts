<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="it">
<context>
    <name>AppChecks</name>
    <message>
        <source>Impossibile installare l&apos;applicazione, versione del sistema operativo non supportata!</source>
        <translation>Die Anwendung kann nicht installiert werden: Diese Betriebssystemversion wird nicht unterstützt!</translation>
    </message>
    <message>
        <source>Versione minima richiesta: %s.</source>
        <translation>Erforderliche Mindestversion: %s.</translation>
    </message>
    <message>
        <source>Impossibile proseguire con l&apos;operazione richiesta, alcuni moduli dell&apos;applicazione sono in uso!!!<byte value="xd"/>
<byte value="xd"/>
Chiudere tutte le applicazioni aperte e riprovare.</source>
        <translation>Der angeforderte Vorgang kann nicht fortgesetzt werden, einige Module der Anwendung werden verwendet!!!<byte value="xd"/>
<byte value="xd"/>
Schließen Sie alle geöffneten Anwendungen und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>Chooser</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Wählen Sie die zu installierende Anwendung</translation>
    </message>
    <message>
        <source>Avanti</source>
        <translation>Weiter</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Wählen Sie die zu installierende Anwendung</translation>
    </message>
    <message>
        <source>Numero [1-%s, invio = 1]:</source>
        <translation>Nummer [1-%s, Eingabe = 1]:</translation>
    </message>
    <message>
        <source>Risposta non valida.</source>
        <translation>Ungültige Antwort.</translation>
    </message>
    <message>
        <source>Nessuna installazione trovata accanto al programma di disinstallazione.</source>
        <translation>Neben dem Deinstallationsprogramm wurde keine Installation gefunden.</translation>
    </message>
    <message>
        <source>Nessuna applicazione da installare.</source>
        <translation>Keine Anwendung zu installieren.</translation>
    </message>
    <message>
        <source>Operazione non avviata.</source>
        <translation>Vorgang nicht gestartet.</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>Die Anwendung wird heruntergeladen nach:</translation>
    </message>
    <message>
        <source>Cartella di installazione:</source>
        <translation>Installationsordner:</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Deinstallation der Anwendung</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Anwendung für einen anderen PC herunterladen</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Anwendung auf diesem PC reparieren</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Anwendung herunterladen und auf diesem PC installieren</translation>
    </message>
    <message>
        <source>il setup</source>
        <translation>die Installation</translation>
    </message>
    <message>
        <source>Operazione sospesa: %s riprende da dove si era fermata.</source>
        <translation>Vorgang angehalten: %s wird an der Stelle fortgesetzt, an der angehalten wurde.</translation>
    </message>
    <message>
        <source>Procedere? [s/N]</source>
        <translation>Fortfahren? [j/N]</translation>
    </message>
    <message>
        <source>Sospensione in corso...</source>
        <translation>Wird angehalten...</translation>
    </message>
    <message>
        <source>Rimozione completata.</source>
        <translation>Entfernung abgeschlossen.</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata in:</source>
        <translation>Die Anwendung wurde heruntergeladen nach:</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata in:</source>
        <translation>Die Installation wurde abgeschlossen in:</translation>
    </message>
    <message>
        <source>Operazione sospesa. Avvia di nuovo il setup per riprendere.</source>
        <translation>Vorgang angehalten. Starten Sie die Installation erneut, um fortzufahren.</translation>
    </message>
    <message>
        <source>Operazione non completata.</source>
        <translation>Vorgang nicht abgeschlossen.</translation>
    </message>
    <message>
        <source>ERRORE:</source>
        <translation>FEHLER:</translation>
    </message>
    <message>
        <source>Motivo:</source>
        <translation>Grund:</translation>
    </message>
    <message>
        <source>(errore %s)</source>
        <translation>(Fehler %s)</translation>
    </message>
    <message>
        <source>%s di %s file</source>
        <translation>%s von %s Dateien</translation>
    </message>
    <message>
        <source>s</source>
        <translation>j</translation>
    </message>
    <message>
        <source>sì</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>Il programma di installazione deve essere eseguito come amministratore:</source>
        <translation>Das Installationsprogramm muss als Administrator ausgeführt werden:</translation>
    </message>
    <message>
        <source>Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s.</source>
        <translation>Proxy-Einstellungen: Ändern Sie sie im Abschnitt [Proxy] von %s und starten Sie die Installation neu%s.</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Ungeschützte Verbindung (http):</translation>
    </message>
    <message>
        <source>Premere Ctrl+C per interrompere.</source>
        <translation>Strg+C drücken zum Abbrechen.</translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message>
        <source>anno</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>anni</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <source>mese</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>mesi</source>
        <translation>Monate</translation>
    </message>
    <message>
        <source>giorno</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>ora</source>
        <translation>Std.</translation>
    </message>
    <message>
        <source>ore</source>
        <translation>Std.</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>sec.</source>
        <translation>Sek.</translation>
    </message>
</context>
<context>
    <name>FolderChoice</name>
    <message>
        <source>La cartella &quot;%s&quot; scelta per l&apos;installazione del programma non è valida!</source>
        <translation>Der für die Installation des Programms gewählte Ordner &quot;%s&quot; ist ungültig!</translation>
    </message>
    <message>
        <source>Non è consigliato installare in questa cartella.</source>
        <translation>Die Installation in diesem Ordner wird nicht empfohlen.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in percorsi di rete.</source>
        <translation>Die Installation auf Netzwerkpfaden wird nicht empfohlen.</translation>
    </message>
    <message>
        <source>Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. C:\Orvo).</source>
        <translation>Die Installation direkt im STAMMVERZEICHNIS wird nicht empfohlen; geben Sie mindestens einen Ordner an (z. B. C:\Orvo).</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>In attesa di risposta dal server...</source>
        <translation>Warten auf Antwort des Servers...</translation>
    </message>
    <message>
        <source>Si è verificato un errore.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Ein Fehler ist aufgetreten.<byte value="xd"/>
Installation abgebrochen!</translation>
    </message>
    <message>
        <source>Eseguire &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Führen Sie &quot;Cache leeren&quot; im Menü Extras aus (ALT+X).</translation>
    </message>
    <message>
        <source>Nessuna connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Keine Internetverbindung.<byte value="xd"/>
Installation abgebrochen!</translation>
    </message>
    <message>
        <source>Problemi con la connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Probleme mit der Internetverbindung.<byte value="xd"/>
Installation abgebrochen!</translation>
    </message>
    <message>
        <source>Installazione interrotta!</source>
        <translation>Installation abgebrochen!</translation>
    </message>
    <message>
        <source>%s di %s</source>
        <translation>%s von %s</translation>
    </message>
    <message>
        <source>%s rimanenti</source>
        <translation>noch %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non fa parte dell&apos;applicazione e occupa il posto di un suo file o di una sua cartella: l&apos;applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.</source>
        <translation>„%s“ gehört nicht zur Anwendung und steht an der Stelle einer ihrer Dateien oder Ordner: Die installierte Anwendung wurde nicht verändert. Verschieben oder benennen Sie es um und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Um den Cache zu leeren, starten Sie das Setup mit der Option -REBOOTCLEARCACHE und danach erneut.</translation>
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
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>Installa</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Sospendi</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Strumenti (ALT+X)</source>
        <translation>Extras (ALT+X)</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Elimina la cache</source>
        <translation>Cache leeren</translation>
    </message>
    <message>
        <source>Esporta i file di log ...</source>
        <translation>Protokolldateien exportieren ...</translation>
    </message>
    <message>
        <source>Impostazioni proxy ...</source>
        <translation>Proxy-Einstellungen ...</translation>
    </message>
    <message>
        <source>Verifica la connessione ...</source>
        <translation>Verbindung prüfen ...</translation>
    </message>
    <message>
        <source>Installa l&apos;applicazione nel PC</source>
        <translation>Anwendung auf diesem PC installieren</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Anwendung herunterladen und auf diesem PC installieren</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Anwendung auf diesem PC reparieren</translation>
    </message>
    <message>
        <source>Ripristina</source>
        <translation>Reparieren</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata</source>
        <translation>Die Installation ist abgeschlossen</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Riprendi</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Deinstallation der Anwendung</translation>
    </message>
    <message>
        <source>Disinstalla</source>
        <translation>Deinstallieren</translation>
    </message>
    <message>
        <source>Rimozione completata</source>
        <translation>Entfernung abgeschlossen</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Anwendung für einen anderen PC herunterladen</translation>
    </message>
    <message>
        <source>Scarica</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata</source>
        <translation>Die Anwendung wurde heruntergeladen</translation>
    </message>
    <message>
        <source>Quando installi l&apos;applicazione accetti le &lt;a href=&quot;$VAR_URL$&quot;&gt;Condizioni di licenza d&apos;uso&lt;/a&gt; del software Orvo.</source>
        <translation>Mit der Installation der Anwendung akzeptieren Sie die &lt;a href=&quot;$VAR_URL$&quot;&gt;Lizenz- und Nutzungsbedingungen&lt;/a&gt; der Orvo-Software.</translation>
    </message>
    <message>
        <source>Il setup usa internet, autorizza l&apos;utilizzo della connessione se richiesto. L’antivirus deve consentire il download.</source>
        <translation>Die Installation nutzt das Internet; erlauben Sie die Verbindung, falls gefragt. Der Virenschutz muss den Download zulassen.</translation>
    </message>
    <message>
        <source>Occorre per un altro computer?</source>
        <translation>Für einen anderen Computer?</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà installata in:</source>
        <translation>Die Anwendung wird installiert in:</translation>
    </message>
    <message>
        <source>L&apos;applicazione è installata in:</source>
        <translation>Die Anwendung ist installiert in:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>Die Anwendung wird heruntergeladen nach:</translation>
    </message>
    <message>
        <source>Questa operazione rimuoverà tutti i file di programma dal computer.</source>
        <translation>Dieser Vorgang entfernt alle Programmdateien vom Computer.</translation>
    </message>
    <message>
        <source>Per completare l&apos;installazione è necessario riavviare il computer.<byte value="xd"/>
Vuoi farlo ora?</source>
        <translation>Zum Abschließen der Installation muss der Computer neu gestartet werden.<byte value="xd"/>
Möchten Sie jetzt neu starten?</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Ungeschützte Verbindung (http):</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Per l&apos;installazione occorrono almeno %s di spazio su disco in &quot;%s&quot;. Liberare dello spazio e riprovare.</source>
        <translation>Die Installation benötigt mindestens %s Speicherplatz auf &quot;%s&quot;. Geben Sie Speicherplatz frei und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Spazio su disco insufficiente per l&apos;inizializzazione del programma di installazione. Liberare almeno %s sull&apos;unità &quot;%s&quot; prima di eseguire il programma di installazione.</source>
        <translation>Nicht genügend Speicherplatz zum Initialisieren des Installationsprogramms. Geben Sie mindestens %s auf dem Laufwerk &quot;%s&quot; frei, bevor Sie das Installationsprogramm ausführen.</translation>
    </message>
    <message>
        <source>Impossibile esportare in &quot;%s&quot;. Selezionare un&apos;altra cartella.</source>
        <translation>Export nach &quot;%s&quot; nicht möglich. Wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>I file di log sono stati esportati nella cartella &quot;%s&quot;.</source>
        <translation>Die Protokolldateien wurden in den Ordner &quot;%s&quot; exportiert.</translation>
    </message>
    <message>
        <source>Step %s di %s</source>
        <translation>Schritt %s von %s</translation>
    </message>
    <message>
        <source>Vuoi eseguire la verifica della connessione internet?</source>
        <translation>Möchten Sie die Internetverbindung prüfen?</translation>
    </message>
    <message>
        <source>Windows non ha trovato nessuna connessione ad internet.</source>
        <translation>Das System hat keine Internetverbindung gefunden.</translation>
    </message>
    <message>
        <source>La connessione internet funziona correttamente.</source>
        <translation>Die Internetverbindung funktioniert einwandfrei.</translation>
    </message>
    <message>
        <source>Vuoi eliminare i file memorizzati nella cache?</source>
        <translation>Möchten Sie die im Cache gespeicherten Dateien löschen?</translation>
    </message>
    <message>
        <source>I file memorizzati nella cache sono stati eliminati:<byte value="xd"/>
%s</source>
        <translation>Die im Cache gespeicherten Dateien wurden gelöscht:<byte value="xd"/>
%s</translation>
    </message>
    <message>
        <source>Seleziona la cartella in cui esportare i file di log.</source>
        <translation>Wählen Sie den Ordner, in den die Protokolldateien exportiert werden.</translation>
    </message>
    <message>
        <source>Le Impostazioni del server proxy http sono state modificate.<byte value="xd"/>
Per applicare le nuove impostazioni il programma di installazione verrà chiuso.<byte value="xd"/>
<byte value="xd"/>
Riavvia il programma e procedi con l&apos;installazione.</source>
        <translation>Die Einstellungen des HTTP-Proxyservers wurden geändert.<byte value="xd"/>
Das Installationsprogramm wird geschlossen, um die neuen Einstellungen zu übernehmen.<byte value="xd"/>
<byte value="xd"/>
Starten Sie das Programm erneut und setzen Sie die Installation fort.</translation>
    </message>
    <message>
        <source>La cartella &quot;%s&quot; contiene anche file che non fanno parte del pacchetto offline: sono stati lasciati al loro posto.</source>
        <translation>Der Ordner &quot;%s&quot; enthält auch Dateien, die nicht zum Offline-Paket gehören: Sie wurden nicht verändert.</translation>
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
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>ATTENZIONE</source>
        <translation>ACHTUNG</translation>
    </message>
    <message>
        <source>INFORMAZIONE</source>
        <translation>INFORMATION</translation>
    </message>
    <message>
        <source>ERRORE</source>
        <translation>FEHLER</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Utilizza server proxy http:</source>
        <translation>HTTP-Proxyserver verwenden:</translation>
    </message>
    <message>
        <source>Indirizzo:</source>
        <translation>Adresse:</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Nome utente:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Impostazione server proxy http</source>
        <translation>HTTP-Proxyserver-Einstellungen</translation>
    </message>
    <message>
        <source>Se si utilizza un server proxy specificare la sua configurazione.</source>
        <translation>Wenn Sie einen Proxyserver verwenden, geben Sie dessen Einstellungen an.</translation>
    </message>
    <message>
        <source>Verifica configurazione proxy in corso. Attendere...</source>
        <translation>Proxy-Einstellungen werden geprüft. Bitte warten...</translation>
    </message>
    <message>
        <source>Configurazione errata!</source>
        <translation>Falsche Einstellungen!</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Caricamento in corso. Attendere...</source>
        <translation>Wird geladen. Bitte warten...</translation>
    </message>
    <message>
        <source>Analisi sistema in corso. Attendere...</source>
        <translation>System wird analysiert. Bitte warten...</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossibile trovare le librerie necessarie per eseguire l&apos;applicazione!</source>
        <translation>Die zum Ausführen der Anwendung benötigten Bibliotheken wurden nicht gefunden!</translation>
    </message>
    <message>
        <source>Il programma di installazione è stato terminato dal segnale %s. Avviare di nuovo il setup per riprendere l&apos;operazione.</source>
        <translation>Das Installationsprogramm wurde durch das Signal %s beendet. Starten Sie die Installation erneut, um den Vorgang fortzusetzen.</translation>
    </message>
    <message>
        <source>Per l&apos;INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI AMMINISTRATORE.</source>
        <translation>Zur INSTALLATION des Programms sind ADMINISTRATORRECHTE erforderlich.</translation>
    </message>
    <message>
        <source>E&apos; stato rilevato che tali privilegi non si posseggono, quindi è necessario accedere al sistema con i diritti di AMMINISTRATORE.</source>
        <translation>Sie besitzen diese Rechte nicht; melden Sie sich daher mit ADMINISTRATORRECHTEN am System an.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>VORGANG ABGEBROCHEN!!!</translation>
    </message>
    <message>
        <source>Il setup è già in esecuzione.</source>
        <translation>Die Installation wird bereits ausgeführt.</translation>
    </message>
    <message>
        <source>Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.</source>
        <translation>Die Installation wurde vor weniger als 30 Sekunden gestartet. Warten Sie einige Sekunden und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>In attesa di risposta dal server %s...</source>
        <translation>Warten auf eine Antwort vom Server %s...</translation>
    </message>
    <message>
        <source>Il setup è stato interrotto prima di iniziare: non è stato modificato nulla.</source>
        <translation>Das Setup wurde vor dem Beginn abgebrochen: Es wurde nichts geändert.</translation>
    </message>
</context>
<context>
    <name>State</name>
    <message>
        <source>Preparazione setup in corso attendere...</source>
        <translation>Installation wird vorbereitet, bitte warten...</translation>
    </message>
    <message>
        <source>Preparazione setup offline in corso attendere...</source>
        <translation>Offline-Installation wird vorbereitet, bitte warten...</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>Vorgang abgeschlossen.</translation>
    </message>
    <message>
        <source>Operazione sospesa.</source>
        <translation>Vorgang angehalten.</translation>
    </message>
    <message>
        <source>Ripristino file in corso...</source>
        <translation>Dateien werden wiederhergestellt...</translation>
    </message>
    <message>
        <source>Download in corso...</source>
        <translation>Wird heruntergeladen...</translation>
    </message>
    <message>
        <source>Salvataggio informazioni di installazione in corso...</source>
        <translation>Installationsinformationen werden gespeichert...</translation>
    </message>
    <message>
        <source>Generazione del setup offline in corso...</source>
        <translation>Offline-Installation wird erstellt...</translation>
    </message>
    <message>
        <source>Verifica file in corso...</source>
        <translation>Dateien werden geprüft...</translation>
    </message>
    <message>
        <source>Estrazione file in corso...</source>
        <translation>Dateien werden entpackt...</translation>
    </message>
    <message>
        <source>Installazione in corso file di programma...</source>
        <translation>Programmdateien werden installiert...</translation>
    </message>
    <message>
        <source>Inizio disinstallazione attendere...</source>
        <translation>Deinstallation wird gestartet, bitte warten...</translation>
    </message>
    <message>
        <source>Disinstallazione in corso file di programma...</source>
        <translation>Programmdateien werden deinstalliert...</translation>
    </message>
</context>
<context>
    <name>SvnError</name>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Während der Installation ist ein Fehler aufgetreten. Führen Sie den Befehl &quot;Cache leeren&quot; im Menü Extras aus (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Etwas stört die Installation (zum Beispiel: ein Virenschutz, Antispyware usw.). Führen Sie den Befehl &quot;Cache leeren&quot; im Menü Extras aus (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.).</source>
        <translation>Etwas verhindert die Kommunikation zwischen Client und Server (zum Beispiel: Proxy, Firewall, Virenschutz usw.).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.</source>
        <translation>Etwas verhindert die korrekte Kommunikation zwischen Client und Server (zum Beispiel: Proxy, Firewall, Virenschutz usw.). Prüfen Sie, ob das WebDAV-Protokoll unterstützt wird.</translation>
    </message>
    <message>
        <source>Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.</source>
        <translation>Der Proxyserver hat beim SSL-Verbindungsaufbau einen Fehler gemeldet; prüfen Sie, ob SSL unterstützt wird.</translation>
    </message>
    <message>
        <source>Connessione interrotta dal server.</source>
        <translation>Verbindung vom Server unterbrochen.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.</source>
        <translation>Die Verbindung zum Server kann nicht hergestellt werden. Prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host sconosciuto.</source>
        <translation>Die Verbindung zum Server kann nicht hergestellt werden. Unbekannter Host.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati sono errati.</source>
        <translation>Die Verbindung zum Server kann nicht hergestellt werden. Der Host ist bekannt, aber die zugehörigen Daten sind falsch.</translation>
    </message>
    <message>
        <source>Autenticazione del proxy fallita! Nome utente o password errati.</source>
        <translation>Proxy-Authentifizierung fehlgeschlagen! Benutzername oder Kennwort falsch.</translation>
    </message>
    <message>
        <source>Autenticazione sul server fallita! Nome utente o password del repository errati.</source>
        <translation>Authentifizierung am Server fehlgeschlagen! Benutzername oder Kennwort des Repositorys falsch.</translation>
    </message>
    <message>
        <source>Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di accesso.</source>
        <translation>Keine Verbindung zum Repository möglich. Prüfen Sie die Proxy-Einstellungen und die Anmeldedaten.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Spazio su disco insufficiente.</source>
        <translation>Während der Installation ist ein Fehler aufgetreten. Nicht genügend Speicherplatz.</translation>
    </message>
    <message>
        <source>La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.</source>
        <translation>Die Internetverbindung wurde unterbrochen. Prüfen Sie Ihre Internetverbindung.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Während der Installation ist ein Fehler aufgetreten. Um den Cache zu leeren, starten Sie das Setup mit der Option -REBOOTCLEARCACHE und danach erneut.</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Etwas stört die Installation (zum Beispiel: ein Virenschutz, Antispyware usw.). Um den Cache zu leeren, starten Sie das Setup mit der Option -REBOOTCLEARCACHE und danach erneut.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>L&apos;Applicazione installata nel PC &quot;v. %s&quot; è più aggiornata rispetto a quella che si sta per installare &quot;v. %s&quot;.</source>
        <translation>Die auf diesem PC installierte Anwendung &quot;v. %s&quot; ist neuer als die, die installiert werden soll &quot;v. %s&quot;.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>VORGANG ABGEBROCHEN!!!</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Disinstalla %s</source>
        <translation>%s deinstallieren</translation>
    </message>
</context>
<context>
    <name>Trust</name>
    <message>
        <source>&quot;%s&quot; non porta la firma del produttore: non è stato installato nulla.</source>
        <translation>„%s“ trägt keine Signatur des Herstellers: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>La firma di &quot;%s&quot; non è leggibile: non è stato installato nulla.</source>
        <translation>Die Signatur von „%s“ ist nicht lesbar: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è firmato con una chiave che questo setup non conosce: non è stato installato nulla.</source>
        <translation>„%s“ ist mit einem Schlüssel signiert, den dieses Setup nicht kennt: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è stato modificato dopo la firma del produttore: non è stato installato nulla.</source>
        <translation>„%s“ wurde nach der Signatur des Herstellers verändert: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non descrive questa versione del setup: non è stato installato nulla.</source>
        <translation>„%s“ beschreibt nicht diese Version des Setups: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Il file di dati &quot;%s&quot; non è quello firmato dal produttore: non è stato installato nulla.</source>
        <translation>Die Datendatei „%s“ ist nicht die vom Hersteller signierte: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.</source>
        <translation>Die Herstellerschlüssel dieses Setups sind nicht lesbar: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Il manifesto del rilascio &quot;%s&quot; non si può scaricare: non è stato installato nulla.</source>
        <translation>Das Release-Manifest „%s“ kann nicht heruntergeladen werden: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è di un altro rilascio: non è stato installato nulla.</source>
        <translation>Das Manifest „%s“ gehört zu einer anderen Version: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è scaduto: non è stato installato nulla.</source>
        <translation>Das Manifest „%s“ ist abgelaufen: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>Il file &quot;%s&quot; non è quello firmato dal produttore nel manifesto del rilascio: non è stato installato nulla.</source>
        <translation>Die Datei „%s“ ist nicht die, die der Hersteller im Release-Manifest signiert hat: Es wurde nichts installiert.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato dal produttore: non è stato installato nulla.</source>
        <translation>„%s“ bietet die Version %s an, die älter ist als die installierte (%s), ohne ein vom Hersteller signiertes Downgrade: Es wurde nichts installiert.</translation>
    </message>
</context>
</TS>
