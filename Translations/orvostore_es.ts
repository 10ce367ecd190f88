<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="it">
<context>
    <name>AppChecks</name>
    <message>
        <source>Impossibile installare l&apos;applicazione, versione del sistema operativo non supportata!</source>
        <translation>No se puede instalar la aplicación: esta versión del sistema operativo no es compatible.</translation>
    </message>
    <message>
        <source>Versione minima richiesta: %s.</source>
        <translation>Versión mínima requerida: %s.</translation>
    </message>
    <message>
        <source>Impossibile proseguire con l&apos;operazione richiesta, alcuni moduli dell&apos;applicazione sono in uso!!!<byte value="xd"/>
<byte value="xd"/>
Chiudere tutte le applicazioni aperte e riprovare.</source>
        <translation>No se puede continuar con la operación solicitada: algunos módulos de la aplicación están en uso.<byte value="xd"/>
<byte value="xd"/>
Cierre todas las aplicaciones abiertas e inténtelo de nuevo.</translation>
    </message>
</context>
<context>
    <name>Chooser</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Elija la aplicación que desea instalar</translation>
    </message>
    <message>
        <source>Avanti</source>
        <translation>Siguiente</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Elija la aplicación que desea instalar</translation>
    </message>
    <message>
        <source>Numero [1-%s, invio = 1]:</source>
        <translation>Número [1-%s, Intro = 1]:</translation>
    </message>
    <message>
        <source>Risposta non valida.</source>
        <translation>Respuesta no válida.</translation>
    </message>
    <message>
        <source>Nessuna installazione trovata accanto al programma di disinstallazione.</source>
        <translation>No se ha encontrado ninguna instalación junto al programa de desinstalación.</translation>
    </message>
    <message>
        <source>Nessuna applicazione da installare.</source>
        <translation>No hay ninguna aplicación que instalar.</translation>
    </message>
    <message>
        <source>Operazione non avviata.</source>
        <translation>Operación no iniciada.</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Versión:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Idioma:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>La aplicación se descargará en:</translation>
    </message>
    <message>
        <source>Cartella di installazione:</source>
        <translation>Carpeta de instalación:</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Desinstalación de la aplicación</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Descargue la aplicación para instalarla en otro PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repare la aplicación en este PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Descargue la aplicación e instálela en este PC</translation>
    </message>
    <message>
        <source>il setup</source>
        <translation>la instalación</translation>
    </message>
    <message>
        <source>Operazione sospesa: %s riprende da dove si era fermata.</source>
        <translation>Operación suspendida: %s continúa donde se detuvo.</translation>
    </message>
    <message>
        <source>Procedere? [s/N]</source>
        <translation>¿Continuar? [s/N]</translation>
    </message>
    <message>
        <source>Sospensione in corso...</source>
        <translation>Suspendiendo...</translation>
    </message>
    <message>
        <source>Rimozione completata.</source>
        <translation>Eliminación completada.</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata in:</source>
        <translation>La aplicación se ha descargado en:</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata in:</source>
        <translation>La instalación se ha completado en:</translation>
    </message>
    <message>
        <source>Operazione sospesa. Avvia di nuovo il setup per riprendere.</source>
        <translation>Operación suspendida. Vuelva a iniciar la instalación para continuar.</translation>
    </message>
    <message>
        <source>Operazione non completata.</source>
        <translation>Operación no completada.</translation>
    </message>
    <message>
        <source>ERRORE:</source>
        <translation>ERROR:</translation>
    </message>
    <message>
        <source>Motivo:</source>
        <translation>Motivo:</translation>
    </message>
    <message>
        <source>(errore %s)</source>
        <translation>(error %s)</translation>
    </message>
    <message>
        <source>%s di %s file</source>
        <translation>%s de %s archivos</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>sì</source>
        <translation>sí</translation>
    </message>
    <message>
        <source>Il programma di installazione deve essere eseguito come amministratore:</source>
        <translation>El programa de instalación debe ejecutarse como administrador:</translation>
    </message>
    <message>
        <source>Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s.</source>
        <translation>Configuración del proxy: modifíquela en la sección [Proxy] de %s y reinicie la instalación%s.</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Conexión no protegida (http):</translation>
    </message>
    <message>
        <source>Premere Ctrl+C per interrompere.</source>
        <translation>Pulse Ctrl+C para detener.</translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message>
        <source>anno</source>
        <translation>año</translation>
    </message>
    <message>
        <source>anni</source>
        <translation>años</translation>
    </message>
    <message>
        <source>mese</source>
        <translation>mes</translation>
    </message>
    <message>
        <source>mesi</source>
        <translation>meses</translation>
    </message>
    <message>
        <source>giorno</source>
        <translation>día</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>días</translation>
    </message>
    <message>
        <source>ora</source>
        <translation>hora</translation>
    </message>
    <message>
        <source>ore</source>
        <translation>horas</translation>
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
        <translation>La carpeta &quot;%s&quot; elegida para la instalación del programa no es válida.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in questa cartella.</source>
        <translation>No se recomienda instalar en esta carpeta.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in percorsi di rete.</source>
        <translation>No se recomienda instalar en rutas de red.</translation>
    </message>
    <message>
        <source>Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. C:\Orvo).</source>
        <translation>No se recomienda instalar directamente en la RAÍZ; añada al menos una carpeta (p. ej. C:\Orvo).</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>In attesa di risposta dal server...</source>
        <translation>Esperando respuesta del servidor...</translation>
    </message>
    <message>
        <source>Si è verificato un errore.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Se ha producido un error.<byte value="xd"/>
¡Instalación interrumpida!</translation>
    </message>
    <message>
        <source>Eseguire &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Ejecute &quot;Borrar la caché&quot; desde el menú herramientas (ALT+X).</translation>
    </message>
    <message>
        <source>Nessuna connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>No hay conexión a Internet.<byte value="xd"/>
¡Instalación interrumpida!</translation>
    </message>
    <message>
        <source>Problemi con la connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Problemas con la conexión a Internet.<byte value="xd"/>
¡Instalación interrumpida!</translation>
    </message>
    <message>
        <source>Installazione interrotta!</source>
        <translation>¡Instalación interrumpida!</translation>
    </message>
    <message>
        <source>%s di %s</source>
        <translation>%s de %s</translation>
    </message>
    <message>
        <source>%s rimanenti</source>
        <translation>quedan %s</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non fa parte dell&apos;applicazione e occupa il posto di un suo file o di una sua cartella: l&apos;applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.</source>
        <translation>&quot;%s&quot; no forma parte de la aplicación y ocupa el lugar de uno de sus archivos o carpetas: la aplicación instalada no se ha modificado. Muévalo o cámbiele el nombre e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Para borrar la caché, inicie el setup con la opción -REBOOTCLEARCACHE y después vuelva a iniciarlo.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Versione:</source>
        <translation>Versión:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Idioma:</translation>
    </message>
    <message>
        <source>Installa</source>
        <translation>Instalar</translation>
    </message>
    <message>
        <source>Sospendi</source>
        <translation>Suspender</translation>
    </message>
    <message>
        <source>Strumenti (ALT+X)</source>
        <translation>Herramientas (ALT+X)</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Elimina la cache</source>
        <translation>Borrar la caché</translation>
    </message>
    <message>
        <source>Esporta i file di log ...</source>
        <translation>Exportar los archivos de registro ...</translation>
    </message>
    <message>
        <source>Impostazioni proxy ...</source>
        <translation>Configuración del proxy ...</translation>
    </message>
    <message>
        <source>Verifica la connessione ...</source>
        <translation>Comprobar la conexión ...</translation>
    </message>
    <message>
        <source>Installa l&apos;applicazione nel PC</source>
        <translation>Instale la aplicación en este PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Descargue la aplicación e instálela en este PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repare la aplicación en este PC</translation>
    </message>
    <message>
        <source>Ripristina</source>
        <translation>Reparar</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata</source>
        <translation>La instalación se ha completado</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Finalizar</translation>
    </message>
    <message>
        <source>Riprendi</source>
        <translation>Reanudar</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Desinstalación de la aplicación</translation>
    </message>
    <message>
        <source>Disinstalla</source>
        <translation>Desinstalar</translation>
    </message>
    <message>
        <source>Rimozione completata</source>
        <translation>Eliminación completada</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Descargue la aplicación para instalarla en otro PC</translation>
    </message>
    <message>
        <source>Scarica</source>
        <translation>Descargar</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata</source>
        <translation>La aplicación se ha descargado</translation>
    </message>
    <message>
        <source>Quando installi l&apos;applicazione accetti le &lt;a href=&quot;$VAR_URL$&quot;&gt;Condizioni di licenza d&apos;uso&lt;/a&gt; del software Orvo.</source>
        <translation>Al instalar la aplicación acepta las &lt;a href=&quot;$VAR_URL$&quot;&gt;Condiciones de licencia de uso&lt;/a&gt; del software Orvo.</translation>
    </message>
    <message>
        <source>Il setup usa internet, autorizza l&apos;utilizzo della connessione se richiesto. L’antivirus deve consentire il download.</source>
        <translation>La instalación usa Internet; autorice la conexión si se le solicita. El antivirus debe permitir la descarga.</translation>
    </message>
    <message>
        <source>Occorre per un altro computer?</source>
        <translation>¿Lo necesita para otro equipo?</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà installata in:</source>
        <translation>La aplicación se instalará en:</translation>
    </message>
    <message>
        <source>L&apos;applicazione è installata in:</source>
        <translation>La aplicación está instalada en:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>La aplicación se descargará en:</translation>
    </message>
    <message>
        <source>Questa operazione rimuoverà tutti i file di programma dal computer.</source>
        <translation>Esta operación eliminará todos los archivos del programa del equipo.</translation>
    </message>
    <message>
        <source>Per completare l&apos;installazione è necessario riavviare il computer.<byte value="xd"/>
Vuoi farlo ora?</source>
        <translation>Es necesario reiniciar el equipo para completar la instalación.<byte value="xd"/>
¿Desea reiniciarlo ahora?</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Conexión no protegida (http):</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Per l&apos;installazione occorrono almeno %s di spazio su disco in &quot;%s&quot;. Liberare dello spazio e riprovare.</source>
        <translation>La instalación necesita al menos %s de espacio en disco en &quot;%s&quot;. Libere espacio e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Spazio su disco insufficiente per l&apos;inizializzazione del programma di installazione. Liberare almeno %s sull&apos;unità &quot;%s&quot; prima di eseguire il programma di installazione.</source>
        <translation>Espacio en disco insuficiente para inicializar el programa de instalación. Libere al menos %s en la unidad &quot;%s&quot; antes de ejecutar el programa de instalación.</translation>
    </message>
    <message>
        <source>Impossibile esportare in &quot;%s&quot;. Selezionare un&apos;altra cartella.</source>
        <translation>No se puede exportar a &quot;%s&quot;. Elija otra carpeta.</translation>
    </message>
    <message>
        <source>I file di log sono stati esportati nella cartella &quot;%s&quot;.</source>
        <translation>Los archivos de registro se han exportado a la carpeta &quot;%s&quot;.</translation>
    </message>
    <message>
        <source>Step %s di %s</source>
        <translation>Paso %s de %s</translation>
    </message>
    <message>
        <source>Vuoi eseguire la verifica della connessione internet?</source>
        <translation>¿Desea comprobar la conexión a Internet?</translation>
    </message>
    <message>
        <source>Windows non ha trovato nessuna connessione ad internet.</source>
        <translation>El sistema no ha encontrado ninguna conexión a Internet.</translation>
    </message>
    <message>
        <source>La connessione internet funziona correttamente.</source>
        <translation>La conexión a Internet funciona correctamente.</translation>
    </message>
    <message>
        <source>Vuoi eliminare i file memorizzati nella cache?</source>
        <translation>¿Desea eliminar los archivos almacenados en la caché?</translation>
    </message>
    <message>
        <source>I file memorizzati nella cache sono stati eliminati:<byte value="xd"/>
%s</source>
        <translation>Se han eliminado los archivos almacenados en la caché:<byte value="xd"/>
%s</translation>
    </message>
    <message>
        <source>Seleziona la cartella in cui esportare i file di log.</source>
        <translation>Elija la carpeta a la que exportar los archivos de registro.</translation>
    </message>
    <message>
        <source>Le Impostazioni del server proxy http sono state modificate.<byte value="xd"/>
Per applicare le nuove impostazioni il programma di installazione verrà chiuso.<byte value="xd"/>
<byte value="xd"/>
Riavvia il programma e procedi con l&apos;installazione.</source>
        <translation>Se ha modificado la configuración del servidor proxy HTTP.<byte value="xd"/>
El programa de instalación se cerrará para aplicar la nueva configuración.<byte value="xd"/>
<byte value="xd"/>
Vuelva a iniciar el programa y continúe con la instalación.</translation>
    </message>
    <message>
        <source>La cartella &quot;%s&quot; contiene anche file che non fanno parte del pacchetto offline: sono stati lasciati al loro posto.</source>
        <translation>La carpeta &quot;%s&quot; también contiene archivos que no forman parte del paquete sin conexión: se han dejado en su lugar.</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Anular</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Omitir</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>ATTENZIONE</source>
        <translation>ATENCIÓN</translation>
    </message>
    <message>
        <source>INFORMAZIONE</source>
        <translation>INFORMACIÓN</translation>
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
        <translation>Usar un servidor proxy HTTP:</translation>
    </message>
    <message>
        <source>Indirizzo:</source>
        <translation>Dirección:</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Puerto:</translation>
    </message>
    <message>
        <source>Nome utente:</source>
        <translation>Usuario:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Contraseña:</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Impostazione server proxy http</source>
        <translation>Configuración del proxy HTTP</translation>
    </message>
    <message>
        <source>Se si utilizza un server proxy specificare la sua configurazione.</source>
        <translation>Si utiliza un servidor proxy, indique su configuración.</translation>
    </message>
    <message>
        <source>Verifica configurazione proxy in corso. Attendere...</source>
        <translation>Comprobando la configuración del proxy. Espere...</translation>
    </message>
    <message>
        <source>Configurazione errata!</source>
        <translation>¡Configuración incorrecta!</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Caricamento in corso. Attendere...</source>
        <translation>Cargando. Espere...</translation>
    </message>
    <message>
        <source>Analisi sistema in corso. Attendere...</source>
        <translation>Analizando el sistema. Espere...</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Detener</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossibile trovare le librerie necessarie per eseguire l&apos;applicazione!</source>
        <translation>No se encuentran las bibliotecas necesarias para ejecutar la aplicación.</translation>
    </message>
    <message>
        <source>Il programma di installazione è stato terminato dal segnale %s. Avviare di nuovo il setup per riprendere l&apos;operazione.</source>
        <translation>El programa de instalación ha sido terminado por la señal %s. Vuelva a iniciar la instalación para reanudar la operación.</translation>
    </message>
    <message>
        <source>Per l&apos;INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI AMMINISTRATORE.</source>
        <translation>Para INSTALAR el programa se necesitan PRIVILEGIOS DE ADMINISTRADOR.</translation>
    </message>
    <message>
        <source>E&apos; stato rilevato che tali privilegi non si posseggono, quindi è necessario accedere al sistema con i diritti di AMMINISTRATORE.</source>
        <translation>No dispone de estos privilegios, por lo que debe iniciar sesión en el sistema con derechos de ADMINISTRADOR.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>¡¡¡OPERACIÓN INTERRUMPIDA!!!</translation>
    </message>
    <message>
        <source>Il setup è già in esecuzione.</source>
        <translation>La instalación ya se está ejecutando.</translation>
    </message>
    <message>
        <source>Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.</source>
        <translation>La instalación se inició hace menos de 30 segundos. Espere unos segundos e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>In attesa di risposta dal server %s...</source>
        <translation>Esperando respuesta del servidor %s...</translation>
    </message>
    <message>
        <source>Il setup è stato interrotto prima di iniziare: non è stato modificato nulla.</source>
        <translation>La instalación se interrumpió antes de empezar: no se ha modificado nada.</translation>
    </message>
</context>
<context>
    <name>State</name>
    <message>
        <source>Preparazione setup in corso attendere...</source>
        <translation>Preparando la instalación, espere...</translation>
    </message>
    <message>
        <source>Preparazione setup offline in corso attendere...</source>
        <translation>Preparando la instalación sin conexión, espere...</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>Operación completada.</translation>
    </message>
    <message>
        <source>Operazione sospesa.</source>
        <translation>Operación suspendida.</translation>
    </message>
    <message>
        <source>Ripristino file in corso...</source>
        <translation>Restaurando archivos...</translation>
    </message>
    <message>
        <source>Download in corso...</source>
        <translation>Descargando...</translation>
    </message>
    <message>
        <source>Salvataggio informazioni di installazione in corso...</source>
        <translation>Guardando la información de instalación...</translation>
    </message>
    <message>
        <source>Generazione del setup offline in corso...</source>
        <translation>Generando la instalación sin conexión...</translation>
    </message>
    <message>
        <source>Verifica file in corso...</source>
        <translation>Comprobando archivos...</translation>
    </message>
    <message>
        <source>Estrazione file in corso...</source>
        <translation>Extrayendo archivos...</translation>
    </message>
    <message>
        <source>Installazione in corso file di programma...</source>
        <translation>Instalando archivos del programa...</translation>
    </message>
    <message>
        <source>Inizio disinstallazione attendere...</source>
        <translation>Iniciando la desinstalación, espere...</translation>
    </message>
    <message>
        <source>Disinstallazione in corso file di programma...</source>
        <translation>Desinstalando archivos del programa...</translation>
    </message>
</context>
<context>
    <name>SvnError</name>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Se ha producido un error durante la instalación. Ejecute el comando &quot;Borrar la caché&quot; desde el menú herramientas (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Algo está interfiriendo con la instalación (por ejemplo: un antivirus, antispyware, etc.). Ejecute el comando &quot;Borrar la caché&quot; desde el menú herramientas (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.).</source>
        <translation>Algo está impidiendo la comunicación entre cliente y servidor (por ejemplo: proxy, cortafuegos, antivirus, etc.).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.</source>
        <translation>Algo está impidiendo la correcta comunicación entre cliente y servidor (por ejemplo: proxy, cortafuegos, antivirus, etc.). Compruebe si el protocolo WebDAV es compatible.</translation>
    </message>
    <message>
        <source>Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.</source>
        <translation>El servidor proxy ha devuelto un error durante la conexión SSL; compruebe si SSL es compatible.</translation>
    </message>
    <message>
        <source>Connessione interrotta dal server.</source>
        <translation>Conexión interrumpida por el servidor.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.</source>
        <translation>No se puede establecer la conexión con el servidor. Compruebe su conexión a Internet.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host sconosciuto.</source>
        <translation>No se puede establecer la conexión con el servidor. Host desconocido.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati sono errati.</source>
        <translation>No se puede establecer la conexión con el servidor. El host es conocido, pero sus datos asociados son incorrectos.</translation>
    </message>
    <message>
        <source>Autenticazione del proxy fallita! Nome utente o password errati.</source>
        <translation>¡Error de autenticación del proxy! Nombre de usuario o contraseña incorrectos.</translation>
    </message>
    <message>
        <source>Autenticazione sul server fallita! Nome utente o password del repository errati.</source>
        <translation>¡Error de autenticación en el servidor! Nombre de usuario o contraseña del repositorio incorrectos.</translation>
    </message>
    <message>
        <source>Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di accesso.</source>
        <translation>No se puede conectar con el repositorio. Compruebe la configuración del proxy y las credenciales de acceso.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Spazio su disco insufficiente.</source>
        <translation>Se ha producido un error durante la instalación. Espacio en disco insuficiente.</translation>
    </message>
    <message>
        <source>La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.</source>
        <translation>Se ha interrumpido la conexión a Internet. Compruebe su conexión a Internet.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Se ha producido un error durante la instalación. Para borrar la caché, inicie el setup con la opción -REBOOTCLEARCACHE y después vuelva a iniciarlo.</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Algo está interfiriendo con la instalación (por ejemplo: un antivirus, antispyware, etc.). Para borrar la caché, inicie el setup con la opción -REBOOTCLEARCACHE y después vuelva a iniciarlo.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>L&apos;Applicazione installata nel PC &quot;v. %s&quot; è più aggiornata rispetto a quella che si sta per installare &quot;v. %s&quot;.</source>
        <translation>La aplicación instalada en este PC &quot;v. %s&quot; es más reciente que la que se va a instalar &quot;v. %s&quot;.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>¡¡¡OPERACIÓN INTERRUMPIDA!!!</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>Disinstalla %s</source>
        <translation>Desinstalar %s</translation>
    </message>
</context>
<context>
    <name>Trust</name>
    <message>
        <source>&quot;%s&quot; non porta la firma del produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; no lleva la firma del fabricante: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>La firma di &quot;%s&quot; non è leggibile: non è stato installato nulla.</source>
        <translation>La firma de &quot;%s&quot; no se puede leer: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è firmato con una chiave che questo setup non conosce: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; está firmado con una clave que este instalador no conoce: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è stato modificato dopo la firma del produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; se ha modificado después de la firma del fabricante: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non descrive questa versione del setup: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; no describe esta versión del instalador: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Il file di dati &quot;%s&quot; non è quello firmato dal produttore: non è stato installato nulla.</source>
        <translation>El archivo de datos &quot;%s&quot; no es el que firmó el fabricante: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.</source>
        <translation>Las claves del fabricante de este instalador no se pueden leer: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Il manifesto del rilascio &quot;%s&quot; non si può scaricare: non è stato installato nulla.</source>
        <translation>No se puede descargar el manifiesto de la versión &quot;%s&quot;: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è di un altro rilascio: non è stato installato nulla.</source>
        <translation>El manifiesto &quot;%s&quot; pertenece a otra versión: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è scaduto: non è stato installato nulla.</source>
        <translation>El manifiesto &quot;%s&quot; ha caducado: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>Il file &quot;%s&quot; non è quello firmato dal produttore nel manifesto del rilascio: non è stato installato nulla.</source>
        <translation>El archivo &quot;%s&quot; no es el que el fabricante firmó en el manifiesto de la versión: no se ha instalado nada.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato dal produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; ofrece la versión %s, anterior a la instalada (%s), sin un downgrade firmado por el fabricante: no se ha instalado nada.</translation>
    </message>
</context>
</TS>
