<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="it">
<context>
    <name>AppChecks</name>
    <message>
        <source>Impossibile installare l&apos;applicazione, versione del sistema operativo non supportata!</source>
        <translation>Impossible d&apos;installer l&apos;application : cette version du système d&apos;exploitation n&apos;est pas prise en charge !</translation>
    </message>
    <message>
        <source>Versione minima richiesta: %s.</source>
        <translation>Version minimale requise : %s.</translation>
    </message>
    <message>
        <source>Impossibile proseguire con l&apos;operazione richiesta, alcuni moduli dell&apos;applicazione sono in uso!!!<byte value="xd"/>
<byte value="xd"/>
Chiudere tutte le applicazioni aperte e riprovare.</source>
        <translation>Impossible de poursuivre l&apos;opération demandée : certains modules de l&apos;application sont en cours d&apos;utilisation !!!<byte value="xd"/>
<byte value="xd"/>
Fermez toutes les applications ouvertes et réessayez.</translation>
    </message>
</context>
<context>
    <name>Chooser</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Choisissez l&apos;application à installer</translation>
    </message>
    <message>
        <source>Avanti</source>
        <translation>Suivant</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Choisissez l&apos;application à installer</translation>
    </message>
    <message>
        <source>Numero [1-%s, invio = 1]:</source>
        <translation>Numéro [1-%s, Entrée = 1] :</translation>
    </message>
    <message>
        <source>Risposta non valida.</source>
        <translation>Réponse non valide.</translation>
    </message>
    <message>
        <source>Nessuna installazione trovata accanto al programma di disinstallazione.</source>
        <translation>Aucune installation trouvée à côté du programme de désinstallation.</translation>
    </message>
    <message>
        <source>Nessuna applicazione da installare.</source>
        <translation>Aucune application à installer.</translation>
    </message>
    <message>
        <source>Operazione non avviata.</source>
        <translation>Opération non démarrée.</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>L&apos;application sera téléchargée dans :</translation>
    </message>
    <message>
        <source>Cartella di installazione:</source>
        <translation>Dossier d&apos;installation :</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Désinstallation de l&apos;application</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Téléchargez l&apos;application pour l&apos;installer sur un autre PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Réparez l&apos;application sur ce PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Téléchargez l&apos;application et installez-la sur ce PC</translation>
    </message>
    <message>
        <source>il setup</source>
        <translation>l&apos;installation</translation>
    </message>
    <message>
        <source>Operazione sospesa: %s riprende da dove si era fermata.</source>
        <translation>Opération suspendue : %s reprend là où elle s&apos;était arrêtée.</translation>
    </message>
    <message>
        <source>Procedere? [s/N]</source>
        <translation>Continuer ? [o/N]</translation>
    </message>
    <message>
        <source>Sospensione in corso...</source>
        <translation>Suspension en cours...</translation>
    </message>
    <message>
        <source>Rimozione completata.</source>
        <translation>Suppression terminée.</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata in:</source>
        <translation>L&apos;application a été téléchargée dans :</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata in:</source>
        <translation>L&apos;installation a été effectuée dans :</translation>
    </message>
    <message>
        <source>Operazione sospesa. Avvia di nuovo il setup per riprendere.</source>
        <translation>Opération suspendue. Relancez l&apos;installation pour reprendre.</translation>
    </message>
    <message>
        <source>Operazione non completata.</source>
        <translation>Opération non terminée.</translation>
    </message>
    <message>
        <source>ERRORE:</source>
        <translation>ERREUR :</translation>
    </message>
    <message>
        <source>Motivo:</source>
        <translation>Motif :</translation>
    </message>
    <message>
        <source>(errore %s)</source>
        <translation>(erreur %s)</translation>
    </message>
    <message>
        <source>%s di %s file</source>
        <translation>%s fichiers sur %s</translation>
    </message>
    <message>
        <source>s</source>
        <translation>o</translation>
    </message>
    <message>
        <source>sì</source>
        <translation>oui</translation>
    </message>
    <message>
        <source>Il programma di installazione deve essere eseguito come amministratore:</source>
        <translation>Le programme d&apos;installation doit être exécuté en tant qu&apos;administrateur :</translation>
    </message>
    <message>
        <source>Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s.</source>
        <translation>Paramètres du proxy : modifiez-les dans la section [Proxy] de %s et relancez l&apos;installation%s.</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Connexion non protégée (http) :</translation>
    </message>
    <message>
        <source>Premere Ctrl+C per interrompere.</source>
        <translation>Appuyez sur Ctrl+C pour interrompre.</translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message>
        <source>anno</source>
        <translation>an</translation>
    </message>
    <message>
        <source>anni</source>
        <translation>ans</translation>
    </message>
    <message>
        <source>mese</source>
        <translation>mois</translation>
    </message>
    <message>
        <source>mesi</source>
        <translation>mois</translation>
    </message>
    <message>
        <source>giorno</source>
        <translation>jour</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>jours</translation>
    </message>
    <message>
        <source>ora</source>
        <translation>heure</translation>
    </message>
    <message>
        <source>ore</source>
        <translation>heures</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>min</translation>
    </message>
    <message>
        <source>sec.</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>FolderChoice</name>
    <message>
        <source>La cartella &quot;%s&quot; scelta per l&apos;installazione del programma non è valida!</source>
        <translation>Le dossier « %s » choisi pour l&apos;installation du programme n&apos;est pas valide !</translation>
    </message>
    <message>
        <source>Non è consigliato installare in questa cartella.</source>
        <translation>L&apos;installation dans ce dossier est déconseillée.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in percorsi di rete.</source>
        <translation>L&apos;installation sur des chemins réseau est déconseillée.</translation>
    </message>
    <message>
        <source>Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. C:\Orvo).</source>
        <translation>Il est déconseillé d&apos;installer directement à la RACINE ; ajoutez au moins un dossier (ex. C:\Orvo).</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>In attesa di risposta dal server...</source>
        <translation>En attente de réponse du serveur...</translation>
    </message>
    <message>
        <source>Si è verificato un errore.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Une erreur s&apos;est produite.<byte value="xd"/>
Installation interrompue !</translation>
    </message>
    <message>
        <source>Eseguire &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Exécutez « Vider le cache » depuis le menu outils (ALT+X).</translation>
    </message>
    <message>
        <source>Nessuna connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Aucune connexion Internet.<byte value="xd"/>
Installation interrompue !</translation>
    </message>
    <message>
        <source>Problemi con la connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Problèmes de connexion Internet.<byte value="xd"/>
Installation interrompue !</translation>
    </message>
    <message>
        <source>Installazione interrotta!</source>
        <translation>Installation interrompue !</translation>
    </message>
    <message>
        <source>%s di %s</source>
        <translation>%s sur %s</translation>
    </message>
    <message>
        <source>%s rimanenti</source>
        <translation>%s restantes</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non fa parte dell&apos;applicazione e occupa il posto di un suo file o di una sua cartella: l&apos;applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.</source>
        <translation>« %s » ne fait pas partie de l’application et occupe la place de l’un de ses fichiers ou dossiers : l’application installée n’a pas été modifiée. Déplacez-le ou renommez-le, puis réessayez.</translation>
    </message>
    <message>
        <source>Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Pour vider le cache, lancez le setup avec l&apos;option -REBOOTCLEARCACHE, puis relancez-le.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Versione:</source>
        <translation>Version :</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Langue :</translation>
    </message>
    <message>
        <source>Installa</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>Sospendi</source>
        <translation>Suspendre</translation>
    </message>
    <message>
        <source>Strumenti (ALT+X)</source>
        <translation>Outils (ALT+X)</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Elimina la cache</source>
        <translation>Vider le cache</translation>
    </message>
    <message>
        <source>Esporta i file di log ...</source>
        <translation>Exporter les fichiers journaux ...</translation>
    </message>
    <message>
        <source>Impostazioni proxy ...</source>
        <translation>Paramètres du proxy ...</translation>
    </message>
    <message>
        <source>Verifica la connessione ...</source>
        <translation>Vérifier la connexion ...</translation>
    </message>
    <message>
        <source>Installa l&apos;applicazione nel PC</source>
        <translation>Installez l&apos;application sur ce PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Téléchargez l&apos;application et installez-la sur ce PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Réparez l&apos;application sur ce PC</translation>
    </message>
    <message>
        <source>Ripristina</source>
        <translation>Réparer</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata</source>
        <translation>L&apos;installation est terminée</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <source>Riprendi</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Désinstallation de l&apos;application</translation>
    </message>
    <message>
        <source>Disinstalla</source>
        <translation>Désinstaller</translation>
    </message>
    <message>
        <source>Rimozione completata</source>
        <translation>Suppression terminée</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Téléchargez l&apos;application pour l&apos;installer sur un autre PC</translation>
    </message>
    <message>
        <source>Scarica</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata</source>
        <translation>L&apos;application a été téléchargée</translation>
    </message>
    <message>
        <source>Quando installi l&apos;applicazione accetti le &lt;a href=&quot;$VAR_URL$&quot;&gt;Condizioni di licenza d&apos;uso&lt;/a&gt; del software Orvo.</source>
        <translation>En installant l&apos;application, vous acceptez les &lt;a href=&quot;$VAR_URL$&quot;&gt;Conditions de licence d&apos;utilisation&lt;/a&gt; du logiciel Orvo.</translation>
    </message>
    <message>
        <source>Il setup usa internet, autorizza l&apos;utilizzo della connessione se richiesto. L’antivirus deve consentire il download.</source>
        <translation>L&apos;installation utilise Internet ; autorisez la connexion si demandé. L&apos;antivirus doit permettre le téléchargement.</translation>
    </message>
    <message>
        <source>Occorre per un altro computer?</source>
        <translation>Pour un autre ordinateur ?</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà installata in:</source>
        <translation>L&apos;application sera installée dans :</translation>
    </message>
    <message>
        <source>L&apos;applicazione è installata in:</source>
        <translation>L&apos;application est installée dans :</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>L&apos;application sera téléchargée dans :</translation>
    </message>
    <message>
        <source>Questa operazione rimuoverà tutti i file di programma dal computer.</source>
        <translation>Cette opération supprimera tous les fichiers du programme de l&apos;ordinateur.</translation>
    </message>
    <message>
        <source>Per completare l&apos;installazione è necessario riavviare il computer.<byte value="xd"/>
Vuoi farlo ora?</source>
        <translation>Le redémarrage de l&apos;ordinateur est nécessaire pour terminer l&apos;installation.<byte value="xd"/>
Voulez-vous redémarrer maintenant ?</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Connexion non protégée (http) :</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Per l&apos;installazione occorrono almeno %s di spazio su disco in &quot;%s&quot;. Liberare dello spazio e riprovare.</source>
        <translation>L&apos;installation nécessite au moins %s d&apos;espace disque sur « %s ». Libérez de l&apos;espace et réessayez.</translation>
    </message>
    <message>
        <source>Spazio su disco insufficiente per l&apos;inizializzazione del programma di installazione. Liberare almeno %s sull&apos;unità &quot;%s&quot; prima di eseguire il programma di installazione.</source>
        <translation>Espace disque insuffisant pour initialiser le programme d&apos;installation. Libérez au moins %s sur le lecteur « %s » avant d&apos;exécuter le programme d&apos;installation.</translation>
    </message>
    <message>
        <source>Impossibile esportare in &quot;%s&quot;. Selezionare un&apos;altra cartella.</source>
        <translation>Impossible d&apos;exporter vers « %s ». Choisissez un autre dossier.</translation>
    </message>
    <message>
        <source>I file di log sono stati esportati nella cartella &quot;%s&quot;.</source>
        <translation>Les fichiers journaux ont été exportés dans le dossier &quot;%s&quot;.</translation>
    </message>
    <message>
        <source>Step %s di %s</source>
        <translation>Étape %s sur %s</translation>
    </message>
    <message>
        <source>Vuoi eseguire la verifica della connessione internet?</source>
        <translation>Voulez-vous vérifier la connexion Internet ?</translation>
    </message>
    <message>
        <source>Windows non ha trovato nessuna connessione ad internet.</source>
        <translation>Le système n&apos;a trouvé aucune connexion Internet.</translation>
    </message>
    <message>
        <source>La connessione internet funziona correttamente.</source>
        <translation>La connexion Internet fonctionne correctement.</translation>
    </message>
    <message>
        <source>Vuoi eliminare i file memorizzati nella cache?</source>
        <translation>Voulez-vous supprimer les fichiers stockés dans le cache ?</translation>
    </message>
    <message>
        <source>I file memorizzati nella cache sono stati eliminati:<byte value="xd"/>
%s</source>
        <translation>Les fichiers stockés dans le cache ont été supprimés :<byte value="xd"/>
%s</translation>
    </message>
    <message>
        <source>Seleziona la cartella in cui esportare i file di log.</source>
        <translation>Choisissez le dossier dans lequel exporter les fichiers journaux.</translation>
    </message>
    <message>
        <source>Le Impostazioni del server proxy http sono state modificate.<byte value="xd"/>
Per applicare le nuove impostazioni il programma di installazione verrà chiuso.<byte value="xd"/>
<byte value="xd"/>
Riavvia il programma e procedi con l&apos;installazione.</source>
        <translation>Les paramètres du serveur proxy HTTP ont été modifiés.<byte value="xd"/>
Le programme d&apos;installation va se fermer pour appliquer les nouveaux paramètres.<byte value="xd"/>
<byte value="xd"/>
Relancez le programme et poursuivez l&apos;installation.</translation>
    </message>
    <message>
        <source>La cartella &quot;%s&quot; contiene anche file che non fanno parte del pacchetto offline: sono stati lasciati al loro posto.</source>
        <translation>Le dossier « %s » contient aussi des fichiers qui ne font pas partie du paquet hors ligne : ils ont été laissés en place.</translation>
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
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>ATTENZIONE</source>
        <translation>ATTENTION</translation>
    </message>
    <message>
        <source>INFORMAZIONE</source>
        <translation>INFORMATION</translation>
    </message>
    <message>
        <source>ERRORE</source>
        <translation>ERREUR</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Utilizza server proxy http:</source>
        <translation>Utiliser un serveur proxy HTTP :</translation>
    </message>
    <message>
        <source>Indirizzo:</source>
        <translation>Adresse :</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Port :</translation>
    </message>
    <message>
        <source>Nome utente:</source>
        <translation>Utilisateur :</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Impostazione server proxy http</source>
        <translation>Paramètres du serveur proxy HTTP</translation>
    </message>
    <message>
        <source>Se si utilizza un server proxy specificare la sua configurazione.</source>
        <translation>Si vous utilisez un serveur proxy, indiquez sa configuration.</translation>
    </message>
    <message>
        <source>Verifica configurazione proxy in corso. Attendere...</source>
        <translation>Vérification de la configuration du proxy en cours. Veuillez patienter...</translation>
    </message>
    <message>
        <source>Configurazione errata!</source>
        <translation>Configuration incorrecte !</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Caricamento in corso. Attendere...</source>
        <translation>Chargement en cours. Veuillez patienter...</translation>
    </message>
    <message>
        <source>Analisi sistema in corso. Attendere...</source>
        <translation>Analyse du système en cours. Veuillez patienter...</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Interrompre</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossibile trovare le librerie necessarie per eseguire l&apos;applicazione!</source>
        <translation>Impossible de trouver les bibliothèques nécessaires à l&apos;exécution de l&apos;application !</translation>
    </message>
    <message>
        <source>Il programma di installazione è stato terminato dal segnale %s. Avviare di nuovo il setup per riprendere l&apos;operazione.</source>
        <translation>Le programme d&apos;installation a été arrêté par le signal %s. Relancez l&apos;installation pour reprendre l&apos;opération.</translation>
    </message>
    <message>
        <source>Per l&apos;INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI AMMINISTRATORE.</source>
        <translation>Les DROITS D&apos;ADMINISTRATEUR sont nécessaires pour INSTALLER le programme.</translation>
    </message>
    <message>
        <source>E&apos; stato rilevato che tali privilegi non si posseggono, quindi è necessario accedere al sistema con i diritti di AMMINISTRATORE.</source>
        <translation>Vous ne disposez pas de ces droits : vous devez vous connecter au système avec les droits d&apos;ADMINISTRATEUR.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPÉRATION INTERROMPUE !!!</translation>
    </message>
    <message>
        <source>Il setup è già in esecuzione.</source>
        <translation>L&apos;installation est déjà en cours d&apos;exécution.</translation>
    </message>
    <message>
        <source>Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.</source>
        <translation>L&apos;installation a été lancée il y a moins de 30 secondes. Patientez quelques secondes et réessayez.</translation>
    </message>
    <message>
        <source>In attesa di risposta dal server %s...</source>
        <translation>En attente d&apos;une réponse du serveur %s...</translation>
    </message>
    <message>
        <source>Il setup è stato interrotto prima di iniziare: non è stato modificato nulla.</source>
        <translation>L&apos;installation a été interrompue avant de commencer : rien n&apos;a été modifié.</translation>
    </message>
</context>
<context>
    <name>State</name>
    <message>
        <source>Preparazione setup in corso attendere...</source>
        <translation>Préparation de l&apos;installation, veuillez patienter...</translation>
    </message>
    <message>
        <source>Preparazione setup offline in corso attendere...</source>
        <translation>Préparation de l&apos;installation hors ligne, veuillez patienter...</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>Opération terminée.</translation>
    </message>
    <message>
        <source>Operazione sospesa.</source>
        <translation>Opération suspendue.</translation>
    </message>
    <message>
        <source>Ripristino file in corso...</source>
        <translation>Restauration des fichiers en cours...</translation>
    </message>
    <message>
        <source>Download in corso...</source>
        <translation>Téléchargement en cours...</translation>
    </message>
    <message>
        <source>Salvataggio informazioni di installazione in corso...</source>
        <translation>Enregistrement des informations d&apos;installation en cours...</translation>
    </message>
    <message>
        <source>Generazione del setup offline in corso...</source>
        <translation>Création de l&apos;installation hors ligne en cours...</translation>
    </message>
    <message>
        <source>Verifica file in corso...</source>
        <translation>Vérification des fichiers en cours...</translation>
    </message>
    <message>
        <source>Estrazione file in corso...</source>
        <translation>Extraction des fichiers en cours...</translation>
    </message>
    <message>
        <source>Installazione in corso file di programma...</source>
        <translation>Installation des fichiers du programme en cours...</translation>
    </message>
    <message>
        <source>Inizio disinstallazione attendere...</source>
        <translation>Début de la désinstallation, veuillez patienter...</translation>
    </message>
    <message>
        <source>Disinstallazione in corso file di programma...</source>
        <translation>Désinstallation des fichiers du programme en cours...</translation>
    </message>
</context>
<context>
    <name>SvnError</name>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Une erreur s&apos;est produite pendant l&apos;installation. Exécutez la commande « Vider le cache » depuis le menu outils (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Quelque chose interfère avec l&apos;installation (par exemple : un antivirus, un antispyware, etc.). Exécutez la commande « Vider le cache » depuis le menu outils (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.).</source>
        <translation>Quelque chose empêche la communication entre le client et le serveur (par exemple : proxy, pare-feu, antivirus, etc.).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.</source>
        <translation>Quelque chose empêche la bonne communication entre le client et le serveur (par exemple : proxy, pare-feu, antivirus, etc.). Vérifiez que le protocole WebDAV est pris en charge.</translation>
    </message>
    <message>
        <source>Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.</source>
        <translation>Le serveur proxy a renvoyé une erreur pendant la connexion SSL ; vérifiez que SSL est pris en charge.</translation>
    </message>
    <message>
        <source>Connessione interrotta dal server.</source>
        <translation>Connexion interrompue par le serveur.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.</source>
        <translation>Impossible d&apos;établir la connexion avec le serveur. Vérifiez votre connexion Internet.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host sconosciuto.</source>
        <translation>Impossible d&apos;établir la connexion avec le serveur. Hôte inconnu.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati sono errati.</source>
        <translation>Impossible d&apos;établir la connexion avec le serveur. Hôte connu, mais les données qui lui sont associées sont erronées.</translation>
    </message>
    <message>
        <source>Autenticazione del proxy fallita! Nome utente o password errati.</source>
        <translation>Échec de l&apos;authentification auprès du proxy ! Nom d&apos;utilisateur ou mot de passe incorrect.</translation>
    </message>
    <message>
        <source>Autenticazione sul server fallita! Nome utente o password del repository errati.</source>
        <translation>Échec de l&apos;authentification sur le serveur ! Nom d&apos;utilisateur ou mot de passe du dépôt incorrect.</translation>
    </message>
    <message>
        <source>Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di accesso.</source>
        <translation>Impossible de se connecter au dépôt. Vérifiez les paramètres du proxy et les identifiants de connexion.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Spazio su disco insufficiente.</source>
        <translation>Une erreur s&apos;est produite pendant l&apos;installation. Espace disque insuffisant.</translation>
    </message>
    <message>
        <source>La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.</source>
        <translation>La connexion Internet a été interrompue. Vérifiez votre connexion Internet.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Une erreur s&apos;est produite pendant l&apos;installation. Pour vider le cache, lancez le setup avec l&apos;option -REBOOTCLEARCACHE, puis relancez-le.</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Quelque chose interfère avec l&apos;installation (par exemple : un antivirus, un antispyware, etc.). Pour vider le cache, lancez le setup avec l&apos;option -REBOOTCLEARCACHE, puis relancez-le.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>L&apos;Applicazione installata nel PC &quot;v. %s&quot; è più aggiornata rispetto a quella che si sta per installare &quot;v. %s&quot;.</source>
        <translation>L&apos;application installée sur ce PC « v. %s » est plus récente que celle que vous allez installer « v. %s ».</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPÉRATION INTERROMPUE !!!</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Disinstalla %s</source>
        <translation>Désinstaller %s</translation>
    </message>
</context>
<context>
    <name>Trust</name>
    <message>
        <source>&quot;%s&quot; non porta la firma del produttore: non è stato installato nulla.</source>
        <translation>« %s » ne porte pas la signature de l&apos;éditeur : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>La firma di &quot;%s&quot; non è leggibile: non è stato installato nulla.</source>
        <translation>La signature de « %s » est illisible : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è firmato con una chiave che questo setup non conosce: non è stato installato nulla.</source>
        <translation>« %s » est signé avec une clé que ce programme d&apos;installation ne connaît pas : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è stato modificato dopo la firma del produttore: non è stato installato nulla.</source>
        <translation>« %s » a été modifié après la signature de l&apos;éditeur : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non descrive questa versione del setup: non è stato installato nulla.</source>
        <translation>« %s » ne décrit pas cette version du programme d&apos;installation : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Il file di dati &quot;%s&quot; non è quello firmato dal produttore: non è stato installato nulla.</source>
        <translation>Le fichier de données « %s » n&apos;est pas celui que l&apos;éditeur a signé : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.</source>
        <translation>Les clés de l&apos;éditeur de ce programme d&apos;installation sont illisibles : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Il manifesto del rilascio &quot;%s&quot; non si può scaricare: non è stato installato nulla.</source>
        <translation>Le manifeste de la version « %s » ne peut pas être téléchargé : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è di un altro rilascio: non è stato installato nulla.</source>
        <translation>Le manifeste « %s » appartient à une autre version : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è scaduto: non è stato installato nulla.</source>
        <translation>Le manifeste « %s » a expiré : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>Il file &quot;%s&quot; non è quello firmato dal produttore nel manifesto del rilascio: non è stato installato nulla.</source>
        <translation>Le fichier « %s » n&apos;est pas celui que l&apos;éditeur a signé dans le manifeste de la version : rien n&apos;a été installé.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato dal produttore: non è stato installato nulla.</source>
        <translation>« %s » propose la version %s, antérieure à celle installée (%s), sans rétrogradation signée par l&apos;éditeur : rien n&apos;a été installé.</translation>
    </message>
</context>
</TS>
