/*
 * Maps a Subversion failure code to a user text by scanning a fixed table whose rows pair a list
 * of codes with one Italian text marked for translation. SvnErrorTextItalian answers the raw
 * Italian text, used for the log; SvnErrorText hands that same text to Tr as its key to get the
 * interface-language version. A code in no row gives the empty text from both.
 */
#include "Apps/SvnErrorText.h"

#include "Base/UiText.h"

#include <algorithm>
#include <initializer_list>

namespace OrvoStore {
namespace {

// Each row lists the Windows numbers of the original client and then their Linux equivalents:
// errno values as APR passes them on (ECONNREFUSED 111, ENETUNREACH 101, EHOSTUNREACH 113,
// ENOSPC 28, ...) and resolver failures as 670000 + |EAI_*|.
struct TSvnErrorRow {
    // Several codes share one text; a code listed in two rows would take the earlier row's text,
    // since the scan stops at its first match.
    std::initializer_list<int> Codes;
    const char* Text;
};

// Each text is wrapped in TrNoop under the context "SvnError", the same context SvnErrorText later
// passes to Tr, so the Italian string itself serves as the translation key.
const TSvnErrorRow SvnErrorRows[] = {
    {{-1, 12, 100, 20014, 140001, 155000, 155004, 155016, 155017, 155024, 155037, 185001, 185004, 200030,
      200031, 200035},
     TextSvnErrorClearCache},
    {{155009, 200033, 720002, 720003, 720005, 720018, 720019, 720021, 720183},
     TextSvnErrorInterference},
    {{120105, 120106, 120171, 175009, 175011, 175013},
     TrNoop("SvnError", "Qualcosa sta impedendo la comunicazione tra client e server (ad esempio: proxy, firewall, "
                        "antivirus, etc.).")},
    {{130003, 175002, 200007},
     TrNoop("SvnError", "Qualcosa sta impedendo la corretta comunicazione tra client e server (ad esempio: proxy, "
                        "firewall, antivirus, etc.). Verificare se il protocollo WebDAV è supportato.")},
    {{120107}, TrNoop("SvnError", "Il server proxy ha restituito un errore durante la connessione SSL, verificare "
                                  "se SSL è supportato.")},
    {{120108, 730053, 730054, 32, 103, 104}, TrNoop("SvnError", "Connessione interrotta dal server.")},
    {{175012, 730013, 730049, 730051, 730061, 730065, 730110, 99, 101, 111, 113},
     TrNoop("SvnError", "Impossibile stabilire la connessione con il server. Verificare la propria connessione ad "
                        "internet.")},
    {{731001, 731002, 670002, 670003},
     TrNoop("SvnError", "Impossibile stabilire la connessione con il server. Host sconosciuto.")},
    {{731004, 670005}, TrNoop("SvnError", "Impossibile stabilire la connessione con il server. Host conosciuto, ma i "
                                          "dati ad esso associati sono errati.")},
    {{215004}, TrNoop("SvnError", "Autenticazione del proxy fallita! Nome utente o password errati.")},
    {{170001}, TrNoop("SvnError", "Autenticazione sul server fallita! Nome utente o password del repository errati.")},
    // The library's "unable to connect to a repository": it wraps a refused proxy login
    // ("Authentication failed") as well as an unreachable repository.
    {{170013}, TrNoop("SvnError", "Impossibile connettersi al repository. Verificare le impostazioni del proxy e le "
                                  "credenziali di accesso.")},
    {{720112, 28}, TrNoop("SvnError", "Si è verificato un errore durante l'installazione. Spazio su disco "
                                      "insufficiente.")},
    {{-1000, -1001}, TrNoop("SvnError", "La connessione ad internet si è interrotta. Verificare la propria "
                                        "connessione ad internet.")},
};

} // namespace

std::string SvnErrorTextItalian(int ACodError)
{
    // Linear scan over every row and each of its codes; for example 28 is found in the disk-space
    // row and yields that row's Italian text.
    for (const auto& row : SvnErrorRows)
        if (std::find(row.Codes.begin(), row.Codes.end(), ACodError) != row.Codes.end())
            return row.Text;
    return {};
}

std::string SvnErrorText(int ACodError)
{
    const std::string italian = SvnErrorTextItalian(ACodError);
    // An empty result is passed through unchanged, so Tr is never asked to translate an empty key.
    return italian.empty() ? italian : Tr("SvnError", italian.c_str());
}

} // namespace OrvoStore
