<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="it">
<context>
    <name>AppChecks</name>
    <message>
        <source>Impossibile installare l&apos;applicazione, versione del sistema operativo non supportata!</source>
        <translation>Não é possível instalar o aplicativo: esta versão do sistema operacional não é suportada!</translation>
    </message>
    <message>
        <source>Versione minima richiesta: %s.</source>
        <translation>Versão mínima exigida: %s.</translation>
    </message>
    <message>
        <source>Impossibile proseguire con l&apos;operazione richiesta, alcuni moduli dell&apos;applicazione sono in uso!!!<byte value="xd"/>
<byte value="xd"/>
Chiudere tutte le applicazioni aperte e riprovare.</source>
        <translation>Não é possível continuar a operação solicitada: alguns módulos do aplicativo estão em uso!!!<byte value="xd"/>
<byte value="xd"/>
Feche todos os aplicativos abertos e tente novamente.</translation>
    </message>
</context>
<context>
    <name>Chooser</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Escolha o aplicativo a instalar</translation>
    </message>
    <message>
        <source>Avanti</source>
        <translation>Avançar</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Scegli l&apos;applicazione da installare</source>
        <translation>Escolha o aplicativo a instalar</translation>
    </message>
    <message>
        <source>Numero [1-%s, invio = 1]:</source>
        <translation>Número [1-%s, Enter = 1]:</translation>
    </message>
    <message>
        <source>Risposta non valida.</source>
        <translation>Resposta inválida.</translation>
    </message>
    <message>
        <source>Nessuna installazione trovata accanto al programma di disinstallazione.</source>
        <translation>Nenhuma instalação encontrada junto ao programa de desinstalação.</translation>
    </message>
    <message>
        <source>Nessuna applicazione da installare.</source>
        <translation>Nenhum aplicativo a instalar.</translation>
    </message>
    <message>
        <source>Operazione non avviata.</source>
        <translation>Operação não iniciada.</translation>
    </message>
    <message>
        <source>Versione:</source>
        <translation>Versão:</translation>
    </message>
    <message>
        <source>Lingua:</source>
        <translation>Idioma:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>O aplicativo será baixado em:</translation>
    </message>
    <message>
        <source>Cartella di installazione:</source>
        <translation>Pasta de instalação:</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Desinstalação do aplicativo</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Baixe o aplicativo para instalá-lo em outro PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repare o aplicativo neste PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Baixe o aplicativo e instale-o neste PC</translation>
    </message>
    <message>
        <source>il setup</source>
        <translation>a instalação</translation>
    </message>
    <message>
        <source>Operazione sospesa: %s riprende da dove si era fermata.</source>
        <translation>Operação suspensa: %s continua de onde parou.</translation>
    </message>
    <message>
        <source>Procedere? [s/N]</source>
        <translation>Continuar? [s/N]</translation>
    </message>
    <message>
        <source>Sospensione in corso...</source>
        <translation>Suspendendo...</translation>
    </message>
    <message>
        <source>Rimozione completata.</source>
        <translation>Remoção concluída.</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata in:</source>
        <translation>O aplicativo foi baixado em:</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata in:</source>
        <translation>A instalação foi concluída em:</translation>
    </message>
    <message>
        <source>Operazione sospesa. Avvia di nuovo il setup per riprendere.</source>
        <translation>Operação suspensa. Inicie a instalação novamente para continuar.</translation>
    </message>
    <message>
        <source>Operazione non completata.</source>
        <translation>Operação não concluída.</translation>
    </message>
    <message>
        <source>ERRORE:</source>
        <translation>ERRO:</translation>
    </message>
    <message>
        <source>Motivo:</source>
        <translation>Motivo:</translation>
    </message>
    <message>
        <source>(errore %s)</source>
        <translation>(erro %s)</translation>
    </message>
    <message>
        <source>%s di %s file</source>
        <translation>%s de %s arquivos</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>sì</source>
        <translation>sim</translation>
    </message>
    <message>
        <source>Il programma di installazione deve essere eseguito come amministratore:</source>
        <translation>O programa de instalação deve ser executado como administrador:</translation>
    </message>
    <message>
        <source>Impostazioni proxy: modificarle nella sezione [Proxy] di %s e riavviare il setup%s.</source>
        <translation>Configurações de proxy: altere-as na seção [Proxy] de %s e reinicie a instalação%s.</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Conexão não protegida (http):</translation>
    </message>
    <message>
        <source>Premere Ctrl+C per interrompere.</source>
        <translation>Pressione Ctrl+C para interromper.</translation>
    </message>
</context>
<context>
    <name>Duration</name>
    <message>
        <source>anno</source>
        <translation>ano</translation>
    </message>
    <message>
        <source>anni</source>
        <translation>anos</translation>
    </message>
    <message>
        <source>mese</source>
        <translation>mês</translation>
    </message>
    <message>
        <source>mesi</source>
        <translation>meses</translation>
    </message>
    <message>
        <source>giorno</source>
        <translation>dia</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>dias</translation>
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
        <translation>A pasta &quot;%s&quot; escolhida para a instalação do programa não é válida!</translation>
    </message>
    <message>
        <source>Non è consigliato installare in questa cartella.</source>
        <translation>Não é recomendado instalar nesta pasta.</translation>
    </message>
    <message>
        <source>Non è consigliato installare in percorsi di rete.</source>
        <translation>Não é recomendado instalar em caminhos de rede.</translation>
    </message>
    <message>
        <source>Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. C:\Orvo).</source>
        <translation>Não é recomendado instalar diretamente na RAIZ; inclua pelo menos uma pasta (ex. C:\Orvo).</translation>
    </message>
</context>
<context>
    <name>Job</name>
    <message>
        <source>In attesa di risposta dal server...</source>
        <translation>Aguardando resposta do servidor...</translation>
    </message>
    <message>
        <source>Si è verificato un errore.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Ocorreu um erro.<byte value="xd"/>
Instalação interrompida!</translation>
    </message>
    <message>
        <source>Eseguire &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Execute &quot;Limpar o cache&quot; no menu ferramentas (ALT+X).</translation>
    </message>
    <message>
        <source>Nessuna connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Sem conexão com a internet.<byte value="xd"/>
Instalação interrompida!</translation>
    </message>
    <message>
        <source>Problemi con la connessione a internet.<byte value="xd"/>
Installazione interrotta!</source>
        <translation>Problemas com a conexão com a internet.<byte value="xd"/>
Instalação interrompida!</translation>
    </message>
    <message>
        <source>Installazione interrotta!</source>
        <translation>Instalação interrompida!</translation>
    </message>
    <message>
        <source>%s di %s</source>
        <translation>%s de %s</translation>
    </message>
    <message>
        <source>%s rimanenti</source>
        <translation>%s restantes</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non fa parte dell&apos;applicazione e occupa il posto di un suo file o di una sua cartella: l&apos;applicazione installata non è stata modificata. Spostarlo o rinominarlo e riprovare.</source>
        <translation>&quot;%s&quot; não faz parte do aplicativo e ocupa o lugar de um dos seus arquivos ou pastas: o aplicativo instalado não foi alterado. Mova-o ou renomeie-o e tente novamente.</translation>
    </message>
    <message>
        <source>Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Para limpar o cache, inicie o setup com a opção -REBOOTCLEARCACHE e depois inicie-o novamente.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Versione:</source>
        <translation>Versão:</translation>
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
        <translation>Ferramentas (ALT+X)</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Esci</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Elimina la cache</source>
        <translation>Limpar o cache</translation>
    </message>
    <message>
        <source>Esporta i file di log ...</source>
        <translation>Exportar os arquivos de log ...</translation>
    </message>
    <message>
        <source>Impostazioni proxy ...</source>
        <translation>Configurações de proxy ...</translation>
    </message>
    <message>
        <source>Verifica la connessione ...</source>
        <translation>Verificar a conexão ...</translation>
    </message>
    <message>
        <source>Installa l&apos;applicazione nel PC</source>
        <translation>Instale o aplicativo neste PC</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione e installala su questo PC</source>
        <translation>Baixe o aplicativo e instale-o neste PC</translation>
    </message>
    <message>
        <source>Ripristina l&apos;applicazione nel PC</source>
        <translation>Repare o aplicativo neste PC</translation>
    </message>
    <message>
        <source>Ripristina</source>
        <translation>Reparar</translation>
    </message>
    <message>
        <source>L&apos;installazione è stata completata</source>
        <translation>A instalação foi concluída</translation>
    </message>
    <message>
        <source>Fine</source>
        <translation>Concluir</translation>
    </message>
    <message>
        <source>Riprendi</source>
        <translation>Retomar</translation>
    </message>
    <message>
        <source>Disinstallazione dell&apos;applicazione</source>
        <translation>Desinstalação do aplicativo</translation>
    </message>
    <message>
        <source>Disinstalla</source>
        <translation>Desinstalar</translation>
    </message>
    <message>
        <source>Rimozione completata</source>
        <translation>Remoção concluída</translation>
    </message>
    <message>
        <source>Scarica l&apos;applicazione per installarla su un altro PC</source>
        <translation>Baixe o aplicativo para instalá-lo em outro PC</translation>
    </message>
    <message>
        <source>Scarica</source>
        <translation>Baixar</translation>
    </message>
    <message>
        <source>L&apos;applicazione è stata scaricata</source>
        <translation>O aplicativo foi baixado</translation>
    </message>
    <message>
        <source>Quando installi l&apos;applicazione accetti le &lt;a href=&quot;$VAR_URL$&quot;&gt;Condizioni di licenza d&apos;uso&lt;/a&gt; del software Orvo.</source>
        <translation>Ao instalar o aplicativo, você aceita as &lt;a href=&quot;$VAR_URL$&quot;&gt;Condições de licença de uso&lt;/a&gt; do software Orvo.</translation>
    </message>
    <message>
        <source>Il setup usa internet, autorizza l&apos;utilizzo della connessione se richiesto. L’antivirus deve consentire il download.</source>
        <translation>A instalação usa a internet; autorize a conexão se solicitado. O antivírus deve permitir o download.</translation>
    </message>
    <message>
        <source>Occorre per un altro computer?</source>
        <translation>Precisa para outro computador?</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà installata in:</source>
        <translation>O aplicativo será instalado em:</translation>
    </message>
    <message>
        <source>L&apos;applicazione è installata in:</source>
        <translation>O aplicativo está instalado em:</translation>
    </message>
    <message>
        <source>L&apos;applicazione sarà scaricata in:</source>
        <translation>O aplicativo será baixado em:</translation>
    </message>
    <message>
        <source>Questa operazione rimuoverà tutti i file di programma dal computer.</source>
        <translation>Esta operação removerá todos os arquivos do programa do computador.</translation>
    </message>
    <message>
        <source>Per completare l&apos;installazione è necessario riavviare il computer.<byte value="xd"/>
Vuoi farlo ora?</source>
        <translation>É necessário reiniciar o computador para concluir a instalação.<byte value="xd"/>
Deseja reiniciar agora?</translation>
    </message>
    <message>
        <source>Connessione non protetta (http):</source>
        <translation>Conexão não protegida (http):</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Per l&apos;installazione occorrono almeno %s di spazio su disco in &quot;%s&quot;. Liberare dello spazio e riprovare.</source>
        <translation>A instalação precisa de pelo menos %s de espaço em disco em &quot;%s&quot;. Libere espaço e tente novamente.</translation>
    </message>
    <message>
        <source>Spazio su disco insufficiente per l&apos;inizializzazione del programma di installazione. Liberare almeno %s sull&apos;unità &quot;%s&quot; prima di eseguire il programma di installazione.</source>
        <translation>Espaço em disco insuficiente para inicializar o programa de instalação. Libere pelo menos %s na unidade &quot;%s&quot; antes de executar o programa de instalação.</translation>
    </message>
    <message>
        <source>Impossibile esportare in &quot;%s&quot;. Selezionare un&apos;altra cartella.</source>
        <translation>Não é possível exportar para &quot;%s&quot;. Escolha outra pasta.</translation>
    </message>
    <message>
        <source>I file di log sono stati esportati nella cartella &quot;%s&quot;.</source>
        <translation>Os arquivos de log foram exportados para a pasta &quot;%s&quot;.</translation>
    </message>
    <message>
        <source>Step %s di %s</source>
        <translation>Etapa %s de %s</translation>
    </message>
    <message>
        <source>Vuoi eseguire la verifica della connessione internet?</source>
        <translation>Deseja verificar a conexão com a internet?</translation>
    </message>
    <message>
        <source>Windows non ha trovato nessuna connessione ad internet.</source>
        <translation>O sistema não encontrou nenhuma conexão com a internet.</translation>
    </message>
    <message>
        <source>La connessione internet funziona correttamente.</source>
        <translation>A conexão com a internet funciona corretamente.</translation>
    </message>
    <message>
        <source>Vuoi eliminare i file memorizzati nella cache?</source>
        <translation>Deseja excluir os arquivos armazenados no cache?</translation>
    </message>
    <message>
        <source>I file memorizzati nella cache sono stati eliminati:<byte value="xd"/>
%s</source>
        <translation>Os arquivos armazenados no cache foram excluídos:<byte value="xd"/>
%s</translation>
    </message>
    <message>
        <source>Seleziona la cartella in cui esportare i file di log.</source>
        <translation>Escolha a pasta para a qual exportar os arquivos de log.</translation>
    </message>
    <message>
        <source>Le Impostazioni del server proxy http sono state modificate.<byte value="xd"/>
Per applicare le nuove impostazioni il programma di installazione verrà chiuso.<byte value="xd"/>
<byte value="xd"/>
Riavvia il programma e procedi con l&apos;installazione.</source>
        <translation>As configurações do servidor proxy HTTP foram alteradas.<byte value="xd"/>
O programa de instalação será fechado para aplicar as novas configurações.<byte value="xd"/>
<byte value="xd"/>
Inicie o programa novamente e continue a instalação.</translation>
    </message>
    <message>
        <source>La cartella &quot;%s&quot; contiene anche file che non fanno parte del pacchetto offline: sono stati lasciati al loro posto.</source>
        <translation>A pasta &quot;%s&quot; também contém arquivos que não fazem parte do pacote offline: eles foram mantidos no lugar.</translation>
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
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Anular</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Repetir</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignorar</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>ATTENZIONE</source>
        <translation>ATENÇÃO</translation>
    </message>
    <message>
        <source>INFORMAZIONE</source>
        <translation>INFORMAÇÃO</translation>
    </message>
    <message>
        <source>ERRORE</source>
        <translation>ERRO</translation>
    </message>
</context>
<context>
    <name>ProxyDialog</name>
    <message>
        <source>Utilizza server proxy http:</source>
        <translation>Usar servidor proxy HTTP:</translation>
    </message>
    <message>
        <source>Indirizzo:</source>
        <translation>Endereço:</translation>
    </message>
    <message>
        <source>Porta:</source>
        <translation>Porta:</translation>
    </message>
    <message>
        <source>Nome utente:</source>
        <translation>Usuário:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Senha:</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Impostazione server proxy http</source>
        <translation>Configuração do proxy HTTP</translation>
    </message>
    <message>
        <source>Se si utilizza un server proxy specificare la sua configurazione.</source>
        <translation>Se você usa um servidor proxy, informe a configuração dele.</translation>
    </message>
    <message>
        <source>Verifica configurazione proxy in corso. Attendere...</source>
        <translation>Verificando a configuração do proxy. Aguarde...</translation>
    </message>
    <message>
        <source>Configurazione errata!</source>
        <translation>Configuração incorreta!</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Caricamento in corso. Attendere...</source>
        <translation>Carregando. Aguarde...</translation>
    </message>
    <message>
        <source>Analisi sistema in corso. Attendere...</source>
        <translation>Analisando o sistema. Aguarde...</translation>
    </message>
    <message>
        <source>Interrompi</source>
        <translation>Interromper</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>Impossibile trovare le librerie necessarie per eseguire l&apos;applicazione!</source>
        <translation>Não foi possível encontrar as bibliotecas necessárias para executar o aplicativo!</translation>
    </message>
    <message>
        <source>Il programma di installazione è stato terminato dal segnale %s. Avviare di nuovo il setup per riprendere l&apos;operazione.</source>
        <translation>O programa de instalação foi encerrado pelo sinal %s. Inicie a instalação novamente para retomar a operação.</translation>
    </message>
    <message>
        <source>Per l&apos;INSTALLAZIONE del programma bisogna avere i PRIVILEGI DI AMMINISTRATORE.</source>
        <translation>Para INSTALAR o programa são necessários PRIVILÉGIOS DE ADMINISTRADOR.</translation>
    </message>
    <message>
        <source>E&apos; stato rilevato che tali privilegi non si posseggono, quindi è necessario accedere al sistema con i diritti di AMMINISTRATORE.</source>
        <translation>Você não possui esses privilégios, portanto é necessário entrar no sistema com direitos de ADMINISTRADOR.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPERAÇÃO INTERROMPIDA!!!</translation>
    </message>
    <message>
        <source>Il setup è già in esecuzione.</source>
        <translation>A instalação já está em execução.</translation>
    </message>
    <message>
        <source>Il setup è stato avviato meno di 30 secondi fa. Attendere qualche secondo e riprovare.</source>
        <translation>A instalação foi iniciada há menos de 30 segundos. Aguarde alguns segundos e tente novamente.</translation>
    </message>
    <message>
        <source>In attesa di risposta dal server %s...</source>
        <translation>Aguardando resposta do servidor %s...</translation>
    </message>
    <message>
        <source>Il setup è stato interrotto prima di iniziare: non è stato modificato nulla.</source>
        <translation>A instalação foi interrompida antes de começar: nada foi alterado.</translation>
    </message>
</context>
<context>
    <name>State</name>
    <message>
        <source>Preparazione setup in corso attendere...</source>
        <translation>Preparando a instalação, aguarde...</translation>
    </message>
    <message>
        <source>Preparazione setup offline in corso attendere...</source>
        <translation>Preparando a instalação offline, aguarde...</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>Operação concluída.</translation>
    </message>
    <message>
        <source>Operazione sospesa.</source>
        <translation>Operação suspensa.</translation>
    </message>
    <message>
        <source>Ripristino file in corso...</source>
        <translation>Restaurando arquivos...</translation>
    </message>
    <message>
        <source>Download in corso...</source>
        <translation>Baixando...</translation>
    </message>
    <message>
        <source>Salvataggio informazioni di installazione in corso...</source>
        <translation>Salvando as informações de instalação...</translation>
    </message>
    <message>
        <source>Generazione del setup offline in corso...</source>
        <translation>Gerando a instalação offline...</translation>
    </message>
    <message>
        <source>Verifica file in corso...</source>
        <translation>Verificando arquivos...</translation>
    </message>
    <message>
        <source>Estrazione file in corso...</source>
        <translation>Extraindo arquivos...</translation>
    </message>
    <message>
        <source>Installazione in corso file di programma...</source>
        <translation>Instalando arquivos do programa...</translation>
    </message>
    <message>
        <source>Inizio disinstallazione attendere...</source>
        <translation>Iniciando a desinstalação, aguarde...</translation>
    </message>
    <message>
        <source>Disinstallazione in corso file di programma...</source>
        <translation>Desinstalando arquivos do programa...</translation>
    </message>
</context>
<context>
    <name>SvnError</name>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Ocorreu um erro durante a instalação. Execute o comando &quot;Limpar o cache&quot; no menu ferramentas (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Eseguire il comando &quot;Elimina la cache&quot; dal menu strumenti (ALT+X).</source>
        <translation>Algo está interferindo na instalação (por exemplo: um antivírus, antispyware etc.). Execute o comando &quot;Limpar o cache&quot; no menu ferramentas (ALT+X).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.).</source>
        <translation>Algo está impedindo a comunicação entre cliente e servidor (por exemplo: proxy, firewall, antivírus etc.).</translation>
    </message>
    <message>
        <source>Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.</source>
        <translation>Algo está impedindo a comunicação correta entre cliente e servidor (por exemplo: proxy, firewall, antivírus etc.). Verifique se o protocolo WebDAV é suportado.</translation>
    </message>
    <message>
        <source>Il server proxy ha restituito un errore durante la connessione SSL, verificare se SSL è supportato.</source>
        <translation>O servidor proxy retornou um erro durante a conexão SSL; verifique se o SSL é suportado.</translation>
    </message>
    <message>
        <source>Connessione interrotta dal server.</source>
        <translation>Conexão interrompida pelo servidor.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.</source>
        <translation>Não é possível estabelecer a conexão com o servidor. Verifique sua conexão com a internet.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host sconosciuto.</source>
        <translation>Não é possível estabelecer a conexão com o servidor. Host desconhecido.</translation>
    </message>
    <message>
        <source>Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati sono errati.</source>
        <translation>Não é possível estabelecer a conexão com o servidor. O host é conhecido, mas os dados associados a ele estão incorretos.</translation>
    </message>
    <message>
        <source>Autenticazione del proxy fallita! Nome utente o password errati.</source>
        <translation>Falha na autenticação do proxy! Nome de usuário ou senha incorretos.</translation>
    </message>
    <message>
        <source>Autenticazione sul server fallita! Nome utente o password del repository errati.</source>
        <translation>Falha na autenticação no servidor! Nome de usuário ou senha do repositório incorretos.</translation>
    </message>
    <message>
        <source>Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di accesso.</source>
        <translation>Não é possível conectar ao repositório. Verifique as configurações de proxy e as credenciais de acesso.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Spazio su disco insufficiente.</source>
        <translation>Ocorreu um erro durante a instalação. Espaço em disco insuficiente.</translation>
    </message>
    <message>
        <source>La connessione ad internet si è interrotta. Verificare la propria connessione ad internet.</source>
        <translation>A conexão com a internet foi interrompida. Verifique sua conexão com a internet.</translation>
    </message>
    <message>
        <source>Si è verificato un errore durante l&apos;installazione. Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Ocorreu um erro durante a instalação. Para limpar o cache, inicie o setup com a opção -REBOOTCLEARCACHE e depois inicie-o novamente.</translation>
    </message>
    <message>
        <source>Qualcosa sta interferendo con l&apos;installazione (ad esempio: un antivirus, antispyware, etc.). Per eliminare la cache avviare il setup con l&apos;opzione -REBOOTCLEARCACHE, poi avviarlo di nuovo.</source>
        <translation>Algo está interferindo na instalação (por exemplo: um antivírus, antispyware etc.). Para limpar o cache, inicie o setup com a opção -REBOOTCLEARCACHE e depois inicie-o novamente.</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>L&apos;Applicazione installata nel PC &quot;v. %s&quot; è più aggiornata rispetto a quella che si sta per installare &quot;v. %s&quot;.</source>
        <translation>O aplicativo instalado neste PC &quot;v. %s&quot; é mais recente do que o que está para ser instalado &quot;v. %s&quot;.</translation>
    </message>
    <message>
        <source>OPERAZIONE INTERROTTA!!!</source>
        <translation>OPERAÇÃO INTERROMPIDA!!!</translation>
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
        <translation>&quot;%s&quot; não traz a assinatura do fabricante: nada foi instalado.</translation>
    </message>
    <message>
        <source>La firma di &quot;%s&quot; non è leggibile: non è stato installato nulla.</source>
        <translation>A assinatura de &quot;%s&quot; não pode ser lida: nada foi instalado.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è firmato con una chiave che questo setup non conosce: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; está assinado com uma chave que este instalador não conhece: nada foi instalado.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; è stato modificato dopo la firma del produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; foi alterado depois da assinatura do fabricante: nada foi instalado.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; non descrive questa versione del setup: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; não descreve esta versão do instalador: nada foi instalado.</translation>
    </message>
    <message>
        <source>Il file di dati &quot;%s&quot; non è quello firmato dal produttore: non è stato installato nulla.</source>
        <translation>O arquivo de dados &quot;%s&quot; não é o que o fabricante assinou: nada foi instalado.</translation>
    </message>
    <message>
        <source>Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.</source>
        <translation>As chaves do fabricante deste instalador não podem ser lidas: nada foi instalado.</translation>
    </message>
    <message>
        <source>Il manifesto del rilascio &quot;%s&quot; non si può scaricare: non è stato installato nulla.</source>
        <translation>O manifesto da versão &quot;%s&quot; não pode ser baixado: nada foi instalado.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è di un altro rilascio: non è stato installato nulla.</source>
        <translation>O manifesto &quot;%s&quot; pertence a outra versão: nada foi instalado.</translation>
    </message>
    <message>
        <source>Il manifesto &quot;%s&quot; è scaduto: non è stato installato nulla.</source>
        <translation>O manifesto &quot;%s&quot; expirou: nada foi instalado.</translation>
    </message>
    <message>
        <source>Il file &quot;%s&quot; non è quello firmato dal produttore nel manifesto del rilascio: non è stato installato nulla.</source>
        <translation>O arquivo &quot;%s&quot; não é o que o fabricante assinou no manifesto da versão: nada foi instalado.</translation>
    </message>
    <message>
        <source>&quot;%s&quot; offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato dal produttore: non è stato installato nulla.</source>
        <translation>&quot;%s&quot; oferece a versão %s, anterior à instalada (%s), sem um downgrade assinado pelo fabricante: nada foi instalado.</translation>
    </message>
</context>
</TS>
