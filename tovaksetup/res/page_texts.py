"""Texts of the wizard's pages in the ten UI languages (UTF-8 here; make-page-dialogs.py writes
them in each language's code page).  Each text keeps one & accelerator, its \\n line breaks and
the product name untranslated."""

PRODUCT = 'tovak! Antivirus'

TEXTS = {
    'en': {
        'caption': 'tovak! Antivirus Setup',
        'welcome_title': 'Welcome',
        'welcome_text': 'This wizard installs tovak! Antivirus 4.1 on your computer.\\n\\n'
                        'Please close all other programs before you continue.\\n\\n'
                        'Click Next to continue, or Cancel to quit Setup.',
        'readme_title': 'Read me',
        'readme_intro': 'Please read the following information about this version.',
        'license_title': 'Licence agreement',
        'license_intro': 'Please read the following licence agreement. You must accept it to install the product.',
        'agree': 'I &agree',
        'disagree': 'I &disagree',
        'dest_title': 'Destination folder',
        'dest_intro': 'Setup will install tovak! Antivirus in the folder below. To install it in another '
                      'folder, enter its full path or click the ... button.',
        'cfg_title': 'Setup type',
        'cfg_intro': 'Choose a setup type. With Custom you choose the components in the list at the right.',
        'speed': 'Connection &speed:',
        'info_title': 'Ready to install',
        'info_intro': 'Setup is ready to begin. Click Next to start, or Back to change your choices.',
        'finish_title': 'Setup finished',
        'restart': '&Restart',
        'later': 'Restart &later',
        'warning': 'Windows must be restarted to complete the setup. Save your work and close all '
                   'programs before the restart.',
        'open_folder': '&Open destination folder...',
        'close': '&Close',
        'unlimited': 'Unlimited',
        'not_full_path': 'Please enter the full path of the folder: a drive letter with a backslash '
                         '(such as C:\\\\Programs) or a network path (\\\\\\\\server\\\\share).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'What is new in this version',
            '- Faster scanning of archives and mail attachments.',
            '- The resident protection now guards instant messaging and file-sharing programs.',
            '- Updates of the virus database are smaller and are installed without a restart.',
            '',
            'Before you install',
            '- Uninstall any other anti-virus program: two resident scanners can slow down or stop Windows.',
            '- Setup needs about 30 MB of free disk space.',
            '- Updates are downloaded from the internet. If you use a proxy server, Setup asks for its settings.',
            '',
            'After the installation the program updates itself regularly.',
        ],
        'license': [
            'LICENCE AGREEMENT FOR tovak! Antivirus',
            '',
            'Please read this agreement carefully before you install the program. By installing it you '
            'accept the terms of this agreement.',
            '',
            '1. Licence. You may install and use the program on one computer for the time of your '
            'subscription.',
            '',
            '2. Restrictions. You may not copy, sell, rent or lend the program, and you may not change, '
            'decompile or disassemble it.',
            '',
            '3. Updates. During the subscription you may download and install the updates of the program '
            'and of its virus database.',
            '',
            '4. No warranty. The program is provided as it is. No anti-virus program can find every virus; '
            'the maker is not liable for any damage that comes from its use.',
            '',
            '5. End. The licence ends when you break its terms; you must then remove the program.',
        ],
    },
    'de': {
        'caption': 'tovak! Antivirus Setup',
        'welcome_title': 'Willkommen',
        'welcome_text': 'Dieser Assistent installiert tovak! Antivirus 4.1 auf Ihrem Computer.\\n\\n'
                        'Bitte schließen Sie alle anderen Programme, bevor Sie fortfahren.\\n\\n'
                        'Klicken Sie auf Weiter, um fortzufahren, oder auf Abbrechen, um Setup zu beenden.',
        'readme_title': 'Liesmich',
        'readme_intro': 'Bitte lesen Sie die folgenden Hinweise zu dieser Version.',
        'license_title': 'Lizenzvertrag',
        'license_intro': 'Bitte lesen Sie den folgenden Lizenzvertrag. Sie müssen ihn annehmen, um das '
                         'Produkt zu installieren.',
        'agree': 'Ich &stimme zu',
        'disagree': 'Ich stimme &nicht zu',
        'dest_title': 'Zielordner',
        'dest_intro': 'Setup installiert tovak! Antivirus in den unten angegebenen Ordner. Um einen anderen '
                      'Ordner zu wählen, geben Sie seinen vollständigen Pfad ein oder klicken Sie auf "...".',
        'cfg_title': 'Setup-Typ',
        'cfg_intro': 'Wählen Sie einen Setup-Typ. Bei "Benutzerdefiniert" wählen Sie die Komponenten in '
                     'der Liste rechts.',
        'speed': '&Verbindung:',
        'info_title': 'Bereit zur Installation',
        'info_intro': 'Setup kann jetzt beginnen. Klicken Sie auf Weiter, um zu starten, oder auf Zurück, '
                      'um Ihre Angaben zu ändern.',
        'finish_title': 'Setup abgeschlossen',
        'restart': '&Jetzt neu starten',
        'later': '&Später neu starten',
        'warning': 'Windows muss neu gestartet werden, um das Setup abzuschließen. Speichern Sie Ihre '
                   'Arbeit und schließen Sie alle Programme vor dem Neustart.',
        'open_folder': 'Ziel&ordner öffnen...',
        'close': '&Schließen',
        'unlimited': 'Unbegrenzt',
        'not_full_path': 'Bitte geben Sie den vollständigen Pfad des Ordners ein: einen Laufwerksbuchstaben '
                         'mit umgekehrtem Schrägstrich (etwa C:\\\\Programme) oder einen Netzwerkpfad '
                         '(\\\\\\\\Server\\\\Freigabe).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Neu in dieser Version',
            '- Archive und E-Mail-Anhänge werden schneller geprüft.',
            '- Der residente Schutz überwacht jetzt auch Instant-Messaging- und Tauschbörsenprogramme.',
            '- Aktualisierungen der Virendatenbank sind kleiner und brauchen keinen Neustart.',
            '',
            'Vor der Installation',
            '- Deinstallieren Sie andere Antivirenprogramme: zwei residente Scanner können Windows '
            'verlangsamen oder anhalten.',
            '- Setup braucht etwa 30 MB freien Speicherplatz.',
            '- Aktualisierungen werden aus dem Internet geladen. Wenn Sie einen Proxyserver verwenden, '
            'fragt Setup nach seinen Einstellungen.',
            '',
            'Nach der Installation aktualisiert sich das Programm regelmäßig selbst.',
        ],
        'license': [
            'LIZENZVERTRAG FÜR tovak! Antivirus',
            '',
            'Bitte lesen Sie diesen Vertrag sorgfältig, bevor Sie das Programm installieren. Mit der '
            'Installation nehmen Sie seine Bedingungen an.',
            '',
            '1. Lizenz. Sie dürfen das Programm für die Dauer Ihres Abonnements auf einem Computer '
            'installieren und nutzen.',
            '',
            '2. Einschränkungen. Sie dürfen das Programm nicht kopieren, verkaufen, vermieten oder verleihen '
            'und es nicht ändern, dekompilieren oder disassemblieren.',
            '',
            '3. Aktualisierungen. Während des Abonnements dürfen Sie die Aktualisierungen des Programms und '
            'seiner Virendatenbank laden und installieren.',
            '',
            '4. Keine Gewährleistung. Das Programm wird so geliefert, wie es ist. Kein Antivirenprogramm '
            'findet jeden Virus; der Hersteller haftet nicht für Schäden aus seiner Nutzung.',
            '',
            '5. Ende. Die Lizenz endet, wenn Sie ihre Bedingungen verletzen; Sie müssen das Programm dann '
            'entfernen.',
        ],
    },
    'cs': {
        'caption': 'Instalace tovak! Antivirus',
        'welcome_title': 'Vítejte',
        'welcome_text': 'Tento průvodce nainstaluje do počítače tovak! Antivirus 4.1.\\n\\n'
                        'Než budete pokračovat, zavřete prosím všechny ostatní programy.\\n\\n'
                        'Klepnutím na Další budete pokračovat, klepnutím na Storno instalaci ukončíte.',
        'readme_title': 'Čtěte',
        'readme_intro': 'Přečtěte si prosím následující informace o této verzi.',
        'license_title': 'Licenční smlouva',
        'license_intro': 'Přečtěte si prosím následující licenční smlouvu. Pro instalaci produktu ji musíte '
                         'přijmout.',
        'agree': 'S&ouhlasím',
        'disagree': '&Nesouhlasím',
        'dest_title': 'Cílová složka',
        'dest_intro': 'Instalace umístí tovak! Antivirus do níže uvedené složky. Chcete-li jinou složku, '
                      'zadejte její úplnou cestu nebo klepněte na tlačítko "...".',
        'cfg_title': 'Typ instalace',
        'cfg_intro': 'Vyberte typ instalace. U vlastní instalace zvolte součásti v seznamu vpravo.',
        'speed': 'Ry&chlost připojení:',
        'info_title': 'Připraveno k instalaci',
        'info_intro': 'Instalace může začít. Klepněte na Další pro zahájení nebo na Zpět pro změnu voleb.',
        'finish_title': 'Instalace dokončena',
        'restart': '&Restartovat',
        'later': 'Restartovat &později',
        'warning': 'Pro dokončení instalace je nutné restartovat Windows. Před restartem uložte svou práci '
                   'a zavřete všechny programy.',
        'open_folder': 'Otevřít &cílovou složku...',
        'close': '&Zavřít',
        'unlimited': 'Neomezeně',
        'not_full_path': 'Zadejte prosím úplnou cestu ke složce: písmeno jednotky se zpětným lomítkem '
                         '(například C:\\\\Programy) nebo síťovou cestu (\\\\\\\\server\\\\sdileni).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Novinky této verze',
            '- Rychlejší kontrola archivů a příloh pošty.',
            '- Rezidentní ochrana nyní hlídá i programy pro rychlé zprávy a sdílení souborů.',
            '- Aktualizace virové databáze jsou menší a nevyžadují restart.',
            '',
            'Před instalací',
            '- Odinstalujte jiné antivirové programy: dva rezidentní skenery mohou Windows zpomalit nebo zastavit.',
            '- Instalace potřebuje asi 30 MB volného místa na disku.',
            '- Aktualizace se stahují z internetu. Používáte-li proxy server, instalace se zeptá na jeho nastavení.',
            '',
            'Po instalaci se program pravidelně sám aktualizuje.',
        ],
        'license': [
            'LICENČNÍ SMLOUVA K PRODUKTU tovak! Antivirus',
            '',
            'Před instalací programu si prosím pozorně přečtěte tuto smlouvu. Instalací programu přijímáte '
            'její podmínky.',
            '',
            '1. Licence. Program smíte nainstalovat a používat na jednom počítači po dobu svého předplatného.',
            '',
            '2. Omezení. Program nesmíte kopírovat, prodávat, pronajímat ani půjčovat a nesmíte jej měnit, '
            'dekompilovat ani disasemblovat.',
            '',
            '3. Aktualizace. Po dobu předplatného smíte stahovat a instalovat aktualizace programu a jeho '
            'virové databáze.',
            '',
            '4. Bez záruky. Program se poskytuje tak, jak je. Žádný antivirový program nenajde každý virus; '
            'výrobce neodpovídá za škody vzniklé jeho používáním.',
            '',
            '5. Ukončení. Licence končí porušením jejích podmínek; program pak musíte odstranit.',
        ],
    },
    'es': {
        'caption': 'Instalación de tovak! Antivirus',
        'welcome_title': 'Bienvenido',
        'welcome_text': 'Este asistente instala tovak! Antivirus 4.1 en su equipo.\\n\\n'
                        'Cierre todos los demás programas antes de continuar.\\n\\n'
                        'Haga clic en Siguiente para continuar o en Cancelar para salir de la instalación.',
        'readme_title': 'Léame',
        'readme_intro': 'Lea la siguiente información sobre esta versión.',
        'license_title': 'Contrato de licencia',
        'license_intro': 'Lea el siguiente contrato de licencia. Debe aceptarlo para instalar el producto.',
        'agree': 'Ac&epto',
        'disagree': '&No acepto',
        'dest_title': 'Carpeta de destino',
        'dest_intro': 'Se instalará tovak! Antivirus en la carpeta siguiente. Para instalarlo en otra carpeta, '
                      'escriba su ruta completa o haga clic en el botón "...".',
        'cfg_title': 'Tipo de instalación',
        'cfg_intro': 'Elija un tipo de instalación. Con Personalizada elige los componentes en la lista de la '
                     'derecha.',
        'speed': '&Velocidad:',
        'info_title': 'Listo para instalar',
        'info_intro': 'La instalación puede comenzar. Haga clic en Siguiente para empezar o en Atrás para '
                      'cambiar sus opciones.',
        'finish_title': 'Instalación finalizada',
        'restart': '&Reiniciar ahora',
        'later': 'Reiniciar &más tarde',
        'warning': 'Debe reiniciar Windows para completar la instalación. Guarde su trabajo y cierre todos '
                   'los programas antes de reiniciar.',
        'open_folder': 'A&brir la carpeta de destino...',
        'close': 'C&errar',
        'unlimited': 'Ilimitada',
        'not_full_path': 'Escriba la ruta completa de la carpeta: una letra de unidad con barra invertida '
                         '(por ejemplo C:\\\\Programas) o una ruta de red (\\\\\\\\servidor\\\\recurso).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Novedades de esta versión',
            '- Análisis más rápido de archivos comprimidos y adjuntos de correo.',
            '- La protección residente vigila ahora los programas de mensajería y de intercambio de archivos.',
            '- Las actualizaciones de la base de virus son más pequeñas y no requieren reiniciar.',
            '',
            'Antes de instalar',
            '- Desinstale cualquier otro antivirus: dos analizadores residentes pueden ralentizar o detener Windows.',
            '- La instalación necesita unos 30 MB de espacio libre en disco.',
            '- Las actualizaciones se descargan de Internet. Si usa un servidor proxy, se le pedirá su configuración.',
            '',
            'Después de la instalación el programa se actualiza solo con regularidad.',
        ],
        'license': [
            'CONTRATO DE LICENCIA DE tovak! Antivirus',
            '',
            'Lea atentamente este contrato antes de instalar el programa. Al instalarlo acepta sus condiciones.',
            '',
            '1. Licencia. Puede instalar y usar el programa en un equipo durante el periodo de su suscripción.',
            '',
            '2. Restricciones. No puede copiar, vender, alquilar ni prestar el programa, ni modificarlo, '
            'descompilarlo o desensamblarlo.',
            '',
            '3. Actualizaciones. Durante la suscripción puede descargar e instalar las actualizaciones del '
            'programa y de su base de virus.',
            '',
            '4. Sin garantía. El programa se entrega tal cual. Ningún antivirus encuentra todos los virus; el '
            'fabricante no responde de los daños derivados de su uso.',
            '',
            '5. Fin. La licencia termina si usted incumple sus condiciones; en ese caso debe eliminar el programa.',
        ],
    },
    'hu': {
        'caption': 'tovak! Antivirus telepítő',
        'welcome_title': 'Üdvözöljük',
        'welcome_text': 'Ez a varázsló telepíti a tovak! Antivirus 4.1 programot a számítógépére.\\n\\n'
                        'A folytatás előtt zárjon be minden más programot.\\n\\n'
                        'A folytatáshoz kattintson a Tovább, a kilépéshez a Mégse gombra.',
        'readme_title': 'Olvass el',
        'readme_intro': 'Olvassa el az alábbi tudnivalókat erről a változatról.',
        'license_title': 'Licencszerződés',
        'license_intro': 'Olvassa el az alábbi licencszerződést. A termék telepítéséhez el kell fogadnia.',
        'agree': '&Elfogadom',
        'disagree': '&Nem fogadom el',
        'dest_title': 'Célmappa',
        'dest_intro': 'A telepítő az alábbi mappába telepíti a tovak! Antivirus programot. Más mappához adja '
                      'meg annak teljes elérési útját, vagy kattintson a "..." gombra.',
        'cfg_title': 'Telepítés típusa',
        'cfg_intro': 'Válassza ki a telepítés típusát. Egyéni telepítésnél a jobb oldali listában választhat '
                     'összetevőket.',
        'speed': '&Sebesség:',
        'info_title': 'Kész a telepítésre',
        'info_intro': 'A telepítés elkezdődhet. Kattintson a Tovább gombra az indításhoz, vagy a Vissza '
                      'gombra a beállítások módosításához.',
        'finish_title': 'A telepítés befejeződött',
        'restart': '&Újraindítás most',
        'later': 'Újraindítás &később',
        'warning': 'A telepítés befejezéséhez újra kell indítani a Windowst. Az újraindítás előtt mentse '
                   'a munkáját, és zárjon be minden programot.',
        'open_folder': 'Célmappa meg&nyitása...',
        'close': '&Bezárás',
        'unlimited': 'Korlátlan',
        'not_full_path': 'Adja meg a mappa teljes elérési útját: egy meghajtóbetűt fordított perjellel '
                         '(például C:\\\\Programok) vagy egy hálózati elérési utat (\\\\\\\\kiszolgalo\\\\megosztas).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Újdonságok ebben a változatban',
            '- Gyorsabb a tömörített fájlok és a levélmellékletek vizsgálata.',
            '- A rezidens védelem most az azonnali üzenetküldő és fájlcserélő programokat is figyeli.',
            '- A víruskeresési adatbázis frissítései kisebbek, és nem kell hozzájuk újraindítás.',
            '',
            'A telepítés előtt',
            '- Távolítson el minden más víruskereső programot: két rezidens víruskereső lelassíthatja vagy '
            'leállíthatja a Windowst.',
            '- A telepítéshez körülbelül 30 MB szabad lemezterület kell.',
            '- A frissítések az internetről érkeznek. Ha proxykiszolgálót használ, a telepítő megkérdezi '
            'a beállításait.',
            '',
            'A telepítés után a program rendszeresen frissíti önmagát.',
        ],
        'license': [
            'tovak! Antivirus LICENCSZERZŐDÉS',
            '',
            'A program telepítése előtt olvassa el figyelmesen ezt a szerződést. A telepítéssel elfogadja '
            'a feltételeit.',
            '',
            '1. Licenc. A programot előfizetése idejére egy számítógépre telepítheti és használhatja.',
            '',
            '2. Korlátozások. A programot nem másolhatja, nem adhatja el, nem adhatja bérbe vagy kölcsön, '
            'és nem módosíthatja, nem fordíthatja vissza.',
            '',
            '3. Frissítések. Az előfizetés ideje alatt letöltheti és telepítheti a program és víruskeresési '
            'adatbázisa frissítéseit.',
            '',
            '4. Jótállás kizárása. A programot jelen állapotában adjuk. Egyetlen víruskereső sem talál meg '
            'minden vírust; a gyártó nem felel a használatából eredő károkért.',
            '',
            '5. Megszűnés. A licenc a feltételek megsértésével megszűnik; ekkor el kell távolítania a programot.',
        ],
    },
    'it': {
        'caption': 'Installazione di tovak! Antivirus',
        'welcome_title': 'Benvenuti',
        'welcome_text': 'Questa procedura installa tovak! Antivirus 4.1 sul computer.\\n\\n'
                        'Chiudere tutti gli altri programmi prima di continuare.\\n\\n'
                        'Fare clic su Avanti per continuare o su Annulla per uscire dall\'installazione.',
        'readme_title': 'Leggimi',
        'readme_intro': 'Leggere le seguenti informazioni su questa versione.',
        'license_title': 'Contratto di licenza',
        'license_intro': 'Leggere il seguente contratto di licenza. Per installare il prodotto è necessario '
                         'accettarlo.',
        'agree': 'A&ccetto',
        'disagree': '&Non accetto',
        'dest_title': 'Cartella di destinazione',
        'dest_intro': 'tovak! Antivirus verrà installato nella cartella seguente. Per installarlo in un\'altra '
                      'cartella, immetterne il percorso completo o fare clic sul pulsante "...".',
        'cfg_title': 'Tipo di installazione',
        'cfg_intro': 'Scegliere un tipo di installazione. Con Personalizzata si scelgono i componenti '
                     'nell\'elenco a destra.',
        'speed': '&Velocità:',
        'info_title': 'Pronto per l\'installazione',
        'info_intro': 'L\'installazione può iniziare. Fare clic su Avanti per cominciare o su Indietro per '
                      'modificare le scelte.',
        'finish_title': 'Installazione completata',
        'restart': '&Riavvia ora',
        'later': 'Riavvia &più tardi',
        'warning': 'Per completare l\'installazione è necessario riavviare Windows. Salvare il lavoro e '
                   'chiudere tutti i programmi prima del riavvio.',
        'open_folder': 'Apri la cartella di &destinazione...',
        'close': '&Chiudi',
        'unlimited': 'Illimitata',
        'not_full_path': 'Immettere il percorso completo della cartella: una lettera di unità con barra '
                         'rovesciata (ad esempio C:\\\\Programmi) o un percorso di rete (\\\\\\\\server\\\\condivisione).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Novità di questa versione',
            '- Controllo più rapido degli archivi e degli allegati di posta.',
            '- La protezione residente sorveglia ora anche i programmi di messaggistica e di condivisione file.',
            '- Gli aggiornamenti dell\'archivio dei virus sono più piccoli e non richiedono il riavvio.',
            '',
            'Prima dell\'installazione',
            '- Disinstallare ogni altro antivirus: due scanner residenti possono rallentare o bloccare Windows.',
            '- L\'installazione richiede circa 30 MB di spazio libero su disco.',
            '- Gli aggiornamenti vengono scaricati da Internet. Se si usa un server proxy, l\'installazione ne '
            'chiede le impostazioni.',
            '',
            'Dopo l\'installazione il programma si aggiorna da solo regolarmente.',
        ],
        'license': [
            'CONTRATTO DI LICENZA DI tovak! Antivirus',
            '',
            'Leggere attentamente questo contratto prima di installare il programma. Installandolo se ne '
            'accettano le condizioni.',
            '',
            '1. Licenza. Il programma può essere installato e usato su un computer per la durata '
            'dell\'abbonamento.',
            '',
            '2. Limitazioni. Non è consentito copiare, vendere, noleggiare o prestare il programma, né '
            'modificarlo, decompilarlo o disassemblarlo.',
            '',
            '3. Aggiornamenti. Durante l\'abbonamento è possibile scaricare e installare gli aggiornamenti del '
            'programma e del suo archivio dei virus.',
            '',
            '4. Nessuna garanzia. Il programma è fornito così com\'è. Nessun antivirus trova tutti i virus; il '
            'produttore non risponde dei danni derivanti dal suo uso.',
            '',
            '5. Termine. La licenza termina se se ne violano le condizioni; in tal caso il programma va rimosso.',
        ],
    },
    'ja': {
        'caption': 'tovak! Antivirus セットアップ',
        'welcome_title': 'ようこそ',
        'welcome_text': 'このウィザードは tovak! Antivirus 4.1 をコンピュータにインストールします。\\n\\n'
                        '続ける前に、ほかのプログラムをすべて終了してください。\\n\\n'
                        '続けるには [次へ] を、セットアップを終了するには [キャンセル] をクリックしてください。',
        'readme_title': 'お読みください',
        'readme_intro': 'このバージョンについての次の情報をお読みください。',
        'license_title': '使用許諾契約',
        'license_intro': '次の使用許諾契約をお読みください。製品をインストールするには、この契約に同意する必要があります。',
        'agree': '同意する(&A)',
        'disagree': '同意しない(&D)',
        'dest_title': 'インストール先フォルダ',
        'dest_intro': 'tovak! Antivirus を次のフォルダにインストールします。別のフォルダにインストールするには、'
                      'その完全なパスを入力するか、[...] ボタンをクリックしてください。',
        'cfg_title': 'セットアップの種類',
        'cfg_intro': 'セットアップの種類を選んでください。[カスタム] では右の一覧でコンポーネントを選びます。',
        'speed': '接続速度(&S):',
        'info_title': 'インストールの準備ができました',
        'info_intro': '[次へ] をクリックするとインストールを始めます。設定を変えるには [戻る] をクリックしてください。',
        'finish_title': 'セットアップの完了',
        'restart': '今すぐ再起動する(&R)',
        'later': '後で再起動する(&L)',
        'warning': 'セットアップを完了するには Windows を再起動する必要があります。再起動の前に作業内容を保存し、'
                   'すべてのプログラムを終了してください。',
        'open_folder': 'インストール先フォルダを開く(&O)...',
        'close': '閉じる(&C)',
        'unlimited': '無制限',
        'not_full_path': 'フォルダの完全なパスを入力してください: 円記号の付いたドライブ文字 (C:\\\\Programs など)'
                         ' またはネットワーク パス (\\\\\\\\server\\\\share)。',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'このバージョンの新しい点',
            '- 圧縮ファイルとメールの添付ファイルの検査が速くなりました。',
            '- 常駐保護がインスタント メッセージとファイル共有のプログラムも監視します。',
            '- ウイルス データベースの更新が小さくなり、再起動が不要になりました。',
            '',
            'インストールの前に',
            '- ほかのウイルス対策プログラムをアンインストールしてください。常駐スキャナが 2 つあると、'
            'Windows が遅くなったり停止したりすることがあります。',
            '- セットアップには約 30 MB の空きディスク領域が必要です。',
            '- 更新はインターネットからダウンロードされます。プロキシ サーバーを使う場合は、セットアップがその設定を尋ねます。',
            '',
            'インストールの後、プログラムは定期的に自動で更新されます。',
        ],
        'license': [
            'tovak! Antivirus 使用許諾契約',
            '',
            'プログラムをインストールする前に、この契約をよくお読みください。インストールすることにより、'
            'この契約の条件に同意したものとみなされます。',
            '',
            '1. 使用許諾。お客様は、購読期間中、1 台のコンピュータにプログラムをインストールして使用できます。',
            '',
            '2. 制限。お客様は、プログラムを複製、販売、貸与することはできず、また変更、逆コンパイル、'
            '逆アセンブルすることもできません。',
            '',
            '3. 更新。購読期間中、お客様はプログラムとそのウイルス データベースの更新をダウンロードしてインストールできます。',
            '',
            '4. 無保証。プログラムは現状のまま提供されます。すべてのウイルスを見つけられるウイルス対策プログラムはありません。'
            '製造元は、その使用から生じた損害について責任を負いません。',
            '',
            '5. 終了。お客様が条件に違反した場合、使用許諾は終了します。その場合、お客様はプログラムを削除しなければなりません。',
        ],
    },
    'nl': {
        'caption': 'Installatie van tovak! Antivirus',
        'welcome_title': 'Welkom',
        'welcome_text': 'Deze wizard installeert tovak! Antivirus 4.1 op uw computer.\\n\\n'
                        'Sluit alle andere programma\'s voordat u verdergaat.\\n\\n'
                        'Klik op Volgende om verder te gaan of op Annuleren om de installatie af te sluiten.',
        'readme_title': 'Leesmij',
        'readme_intro': 'Lees de volgende informatie over deze versie.',
        'license_title': 'Licentieovereenkomst',
        'license_intro': 'Lees de volgende licentieovereenkomst. U moet deze aanvaarden om het product te '
                         'installeren.',
        'agree': '&Ik ga akkoord',
        'disagree': 'Ik ga &niet akkoord',
        'dest_title': 'Doelmap',
        'dest_intro': 'tovak! Antivirus wordt in de onderstaande map geïnstalleerd. Voor een andere map geeft '
                      'u het volledige pad op of klikt u op de knop "...".',
        'cfg_title': 'Type installatie',
        'cfg_intro': 'Kies een type installatie. Bij Aangepast kiest u de onderdelen in de lijst rechts.',
        'speed': '&Snelheid:',
        'info_title': 'Klaar om te installeren',
        'info_intro': 'De installatie kan beginnen. Klik op Volgende om te starten of op Vorige om uw keuzes '
                      'te wijzigen.',
        'finish_title': 'Installatie voltooid',
        'restart': 'Nu opnieuw sta&rten',
        'later': '&Later opnieuw starten',
        'warning': 'Windows moet opnieuw worden gestart om de installatie te voltooien. Sla uw werk op en '
                   'sluit alle programma\'s voordat u opnieuw start.',
        'open_folder': 'Doel&map openen...',
        'close': '&Sluiten',
        'unlimited': 'Onbeperkt',
        'not_full_path': 'Geef het volledige pad van de map op: een stationsletter met een backslash '
                         '(zoals C:\\\\Programmas) of een netwerkpad (\\\\\\\\server\\\\share).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Nieuw in deze versie',
            '- Archieven en e-mailbijlagen worden sneller gecontroleerd.',
            '- De residente beveiliging bewaakt nu ook chatprogramma\'s en programma\'s voor het delen van bestanden.',
            '- Updates van de virusdatabase zijn kleiner en vragen geen herstart.',
            '',
            'Voor de installatie',
            '- Verwijder andere antivirusprogramma\'s: twee residente scanners kunnen Windows vertragen of stoppen.',
            '- De installatie heeft ongeveer 30 MB vrije schijfruimte nodig.',
            '- Updates worden van internet gedownload. Als u een proxyserver gebruikt, vraagt de installatie '
            'naar de instellingen ervan.',
            '',
            'Na de installatie werkt het programma zichzelf regelmatig bij.',
        ],
        'license': [
            'LICENTIEOVEREENKOMST VOOR tovak! Antivirus',
            '',
            'Lees deze overeenkomst zorgvuldig voordat u het programma installeert. Door het te installeren '
            'aanvaardt u de voorwaarden ervan.',
            '',
            '1. Licentie. U mag het programma tijdens uw abonnement op één computer installeren en gebruiken.',
            '',
            '2. Beperkingen. U mag het programma niet kopiëren, verkopen, verhuren of uitlenen, en het niet '
            'wijzigen, decompileren of disassembleren.',
            '',
            '3. Updates. Tijdens het abonnement mag u de updates van het programma en van de virusdatabase '
            'downloaden en installeren.',
            '',
            '4. Geen garantie. Het programma wordt geleverd zoals het is. Geen antivirusprogramma vindt elk '
            'virus; de maker is niet aansprakelijk voor schade door het gebruik ervan.',
            '',
            '5. Einde. De licentie eindigt als u de voorwaarden schendt; u moet het programma dan verwijderen.',
        ],
    },
    'pl': {
        'caption': 'Instalator programu tovak! Antivirus',
        'welcome_title': 'Witamy',
        'welcome_text': 'Ten kreator zainstaluje program tovak! Antivirus 4.1 na komputerze.\\n\\n'
                        'Przed kontynuowaniem zamknij wszystkie inne programy.\\n\\n'
                        'Kliknij Dalej, aby kontynuować, lub Anuluj, aby zakończyć instalację.',
        'readme_title': 'Przeczytaj',
        'readme_intro': 'Przeczytaj poniższe informacje o tej wersji.',
        'license_title': 'Umowa licencyjna',
        'license_intro': 'Przeczytaj poniższą umowę licencyjną. Aby zainstalować produkt, musisz ją zaakceptować.',
        'agree': '&Zgadzam się',
        'disagree': '&Nie zgadzam się',
        'dest_title': 'Folder docelowy',
        'dest_intro': 'Program tovak! Antivirus zostanie zainstalowany w poniższym folderze. Aby wybrać inny '
                      'folder, podaj jego pełną ścieżkę lub kliknij przycisk "...".',
        'cfg_title': 'Typ instalacji',
        'cfg_intro': 'Wybierz typ instalacji. W instalacji niestandardowej wybierasz składniki na liście '
                     'po prawej.',
        'speed': '&Szybkość:',
        'info_title': 'Gotowy do instalacji',
        'info_intro': 'Instalacja może się rozpocząć. Kliknij Dalej, aby zacząć, lub Wstecz, aby zmienić wybór.',
        'finish_title': 'Instalacja zakończona',
        'restart': '&Uruchom ponownie teraz',
        'later': 'Uruchom ponownie &później',
        'warning': 'Aby zakończyć instalację, należy ponownie uruchomić system Windows. Przed ponownym '
                   'uruchomieniem zapisz swoją pracę i zamknij wszystkie programy.',
        'open_folder': '&Otwórz folder docelowy...',
        'close': 'Za&mknij',
        'unlimited': 'Bez ograniczeń',
        'not_full_path': 'Podaj pełną ścieżkę folderu: literę dysku z ukośnikiem odwrotnym (na przykład '
                         'C:\\\\Programy) lub ścieżkę sieciową (\\\\\\\\serwer\\\\udzial).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Nowości w tej wersji',
            '- Szybsze sprawdzanie archiwów i załączników poczty.',
            '- Ochrona rezydentna pilnuje teraz także komunikatorów i programów do wymiany plików.',
            '- Aktualizacje bazy wirusów są mniejsze i nie wymagają ponownego uruchomienia.',
            '',
            'Przed instalacją',
            '- Odinstaluj inne programy antywirusowe: dwa skanery rezydentne mogą spowolnić lub zatrzymać Windows.',
            '- Instalacja wymaga około 30 MB wolnego miejsca na dysku.',
            '- Aktualizacje są pobierane z internetu. Jeśli używasz serwera proxy, instalator zapyta o jego ustawienia.',
            '',
            'Po instalacji program regularnie sam się aktualizuje.',
        ],
        'license': [
            'UMOWA LICENCYJNA PROGRAMU tovak! Antivirus',
            '',
            'Przed zainstalowaniem programu przeczytaj uważnie tę umowę. Instalując program, akceptujesz jej '
            'warunki.',
            '',
            '1. Licencja. Możesz zainstalować program i używać go na jednym komputerze przez okres subskrypcji.',
            '',
            '2. Ograniczenia. Nie wolno kopiować, sprzedawać, wynajmować ani użyczać programu, ani go zmieniać, '
            'dekompilować lub deasemblować.',
            '',
            '3. Aktualizacje. W okresie subskrypcji możesz pobierać i instalować aktualizacje programu i jego '
            'bazy wirusów.',
            '',
            '4. Brak gwarancji. Program jest dostarczany w takim stanie, w jakim jest. Żaden program '
            'antywirusowy nie znajduje każdego wirusa; producent nie odpowiada za szkody wynikłe z jego używania.',
            '',
            '5. Zakończenie. Licencja wygasa po naruszeniu jej warunków; należy wtedy usunąć program.',
        ],
    },
    'pt-BR': {
        'caption': 'Instalação do tovak! Antivirus',
        'welcome_title': 'Bem-vindo',
        'welcome_text': 'Este assistente instala o tovak! Antivirus 4.1 no seu computador.\\n\\n'
                        'Feche todos os outros programas antes de continuar.\\n\\n'
                        'Clique em Avançar para continuar ou em Cancelar para sair da instalação.',
        'readme_title': 'Leia-me',
        'readme_intro': 'Leia as seguintes informações sobre esta versão.',
        'license_title': 'Contrato de licença',
        'license_intro': 'Leia o seguinte contrato de licença. É preciso aceitá-lo para instalar o produto.',
        'agree': 'C&oncordo',
        'disagree': '&Não concordo',
        'dest_title': 'Pasta de destino',
        'dest_intro': 'O tovak! Antivirus será instalado na pasta abaixo. Para instalá-lo em outra pasta, '
                      'informe o caminho completo ou clique no botão "...".',
        'cfg_title': 'Tipo de instalação',
        'cfg_intro': 'Escolha um tipo de instalação. Na Personalizada você escolhe os componentes na lista à '
                     'direita.',
        'speed': 'V&elocidade:',
        'info_title': 'Pronto para instalar',
        'info_intro': 'A instalação pode começar. Clique em Avançar para iniciar ou em Voltar para alterar '
                      'suas escolhas.',
        'finish_title': 'Instalação concluída',
        'restart': '&Reiniciar agora',
        'later': 'Reiniciar &depois',
        'warning': 'É preciso reiniciar o Windows para concluir a instalação. Salve seu trabalho e feche '
                   'todos os programas antes de reiniciar.',
        'open_folder': 'Abrir a &pasta de destino...',
        'close': '&Fechar',
        'unlimited': 'Ilimitada',
        'not_full_path': 'Informe o caminho completo da pasta: uma letra de unidade com barra invertida '
                         '(como C:\\\\Programas) ou um caminho de rede (\\\\\\\\servidor\\\\compartilhamento).',
        'readme': [
            'tovak! Antivirus 4.1',
            '',
            'Novidades desta versão',
            '- Verificação mais rápida de arquivos compactados e anexos de e-mail.',
            '- A proteção residente agora vigia também programas de mensagens instantâneas e de '
            'compartilhamento de arquivos.',
            '- As atualizações do banco de dados de vírus são menores e não exigem reinicialização.',
            '',
            'Antes de instalar',
            '- Desinstale qualquer outro antivírus: dois verificadores residentes podem deixar o Windows '
            'lento ou travá-lo.',
            '- A instalação precisa de cerca de 30 MB de espaço livre em disco.',
            '- As atualizações são baixadas da internet. Se você usa um servidor proxy, a instalação pedirá '
            'suas configurações.',
            '',
            'Depois da instalação o programa se atualiza sozinho regularmente.',
        ],
        'license': [
            'CONTRATO DE LICENÇA DO tovak! Antivirus',
            '',
            'Leia com atenção este contrato antes de instalar o programa. Ao instalá-lo, você aceita os seus '
            'termos.',
            '',
            '1. Licença. Você pode instalar e usar o programa em um computador durante a sua assinatura.',
            '',
            '2. Restrições. Você não pode copiar, vender, alugar ou emprestar o programa, nem alterá-lo, '
            'descompilá-lo ou desmontá-lo.',
            '',
            '3. Atualizações. Durante a assinatura você pode baixar e instalar as atualizações do programa e '
            'do seu banco de dados de vírus.',
            '',
            '4. Sem garantia. O programa é fornecido no estado em que se encontra. Nenhum antivírus encontra '
            'todos os vírus; o fabricante não responde por danos decorrentes do seu uso.',
            '',
            '5. Término. A licença termina se você violar os seus termos; nesse caso você deve remover o programa.',
        ],
    },
}
