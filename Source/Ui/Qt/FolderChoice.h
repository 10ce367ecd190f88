#pragma once
// The rules for an install folder the user picked: refused under the users' root (the parent of
// the home folders), on a network file system, or at the root of a mount; otherwise the folder
// with the application's folder name appended unless the path already holds the program name.
// Any thread; pure apart from CurrentFolderFacts.
#include "Base/UiText.h"

#include <string>

namespace OrvoStore {

// What the rules look at on this machine.
struct TFolderFacts {
    std::string UsersFolder;  // ends in "/" ("/home/")
    std::string MountInfo;    // /proc/self/mountinfo text
};
TFolderFacts CurrentFolderFacts();

struct TFolderChoice {
    bool Accepted = false;
    std::string Path;         // accepted: the folder to install into, ending in "/"
    std::string Warning;      // refused: the text of the warning box
};

// `answer` is the chosen folder in its long form (links resolved).
TFolderChoice EvaluateFolderChoice(const std::string& answer, const std::string& programName,
                                   const std::string& onlyDirName, const TFolderFacts& facts);

namespace FolderChoiceTexts {
inline constexpr const char* NotValid =
    TrNoop("FolderChoice", "La cartella \"%s\" scelta per l'installazione del programma non è valida!");
inline constexpr const char* InUsersFolder = TrNoop("FolderChoice", "Non è consigliato installare in questa cartella.");
inline constexpr const char* OnNetwork = TrNoop("FolderChoice", "Non è consigliato installare in percorsi di rete.");
inline constexpr const char* AtRoot =
    TrNoop("FolderChoice",
        "Non è consigliato installare direttamente nella ROOT, ma di inserire almeno una directory (es. "
        "C:\\Orvo).");
} // namespace FolderChoiceTexts

} // namespace OrvoStore
