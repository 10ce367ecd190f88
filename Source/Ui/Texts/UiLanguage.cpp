/*
 * Maps each language code to a translation resource and to the name of Qt's own translation.
 * SelectUiLanguage normalises the code, loads the translation, swaps it in under TranslatorLock,
 * installs the lookups in UiText and then switches Qt's own texts. LookupText reads the translator
 * in force under the same lock. LookupAllLanguages keeps its own set of every translation, loaded
 * once.
 */
#include "Ui/Texts/UiLanguage.h"

#include "Base/TextUtils.h"
#include "Base/UiText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>
#include <mutex>

namespace OrvoStore {
namespace {

struct TLanguageFile {
    const char* Code;
    const char* Resource;
    const char* QtName;   // the language of Qt's own translation
};

// Italian is not listed: it is the language of the sources and has no file.
const TLanguageFile LanguageFiles[] = {
    {"EN", ":/i18n/orvostore_en.qm", "en"}, {"FR", ":/i18n/orvostore_fr.qm", "fr"},
    {"DE", ":/i18n/orvostore_de.qm", "de"}, {"ES", ":/i18n/orvostore_es.qm", "es"},
    {"PTB", ":/i18n/orvostore_pt_BR.qm", "pt_BR"},
};

std::string QtTranslationsFolder;
std::unique_ptr<QTranslator> QtTranslator;

// Qt's own texts (buttons and titles of its dialogs) in the language in force, where the
// application object exists to take them.
void SelectQtLanguage(const std::string& code)
{
    if (!QCoreApplication::instance())
        return;
    // The previous Qt translator is removed before it is freed. The new one is kept only if both
    // loading and installing succeed, so a failure leaves Qt's own texts untranslated.
    if (QtTranslator)
        QCoreApplication::removeTranslator(QtTranslator.get());
    QtTranslator.reset();
    // Any code not in the table, "IT" included, selects "it". For example, "PTB" loads
    // "qtbase_pt_BR" from the folder.
    std::string name = "it";
    for (const TLanguageFile& file : LanguageFiles)
        if (code == file.Code)
            name = file.QtName;
    const QString folder = QtTranslationsFolder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                                        : QString::fromStdString(QtTranslationsFolder);
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QString::fromStdString("qtbase_" + name), folder) &&
        QCoreApplication::installTranslator(translator.get()))
        QtTranslator = std::move(translator);
}

// The translator in force; the mutex keeps a switch from freeing it under a worker's lookup.
std::mutex TranslatorLock;
std::unique_ptr<QTranslator> CurrentTranslator;
std::string CurrentCode = "IT";

std::string LookupText(const char* context, const char* source)
{
    std::lock_guard<std::mutex> lock(TranslatorLock);
    // With no translator, as for Italian, the answer is an empty string.
    if (!CurrentTranslator)
        return {};
    return CurrentTranslator->translate(context, source).toStdString();
}

// Every carried translation, loaded once on first use and never freed, for TrAllLanguages.
std::vector<std::pair<std::string, std::string>> LookupAllLanguages(const char* context, const char* source)
{
    static std::mutex lock;
    static std::vector<std::pair<const TLanguageFile*, std::unique_ptr<QTranslator>>> translators;
    std::lock_guard<std::mutex> guard(lock);
    // The first call loads every resource under the static mutex. A file that fails to load is
    // left out for good.
    if (translators.empty())
        for (const TLanguageFile& file : LanguageFiles) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(QString::fromLatin1(file.Resource)))
                translators.emplace_back(&file, std::move(translator));
        }
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [file, translator] : translators) {
        const QString text = translator->translate(context, source);
        // Languages with no text for this source are skipped, and each text is paired with its Qt
        // language name.
        if (!text.isEmpty())
            texts.emplace_back(file->QtName, text.toStdString());
    }
    return texts;
}

} // namespace

void SetQtTranslationsFolder(const std::string& folder) { QtTranslationsFolder = folder; }

std::string CurrentUiLanguage()
{
    std::lock_guard<std::mutex> lock(TranslatorLock);
    return CurrentCode;
}

std::vector<std::string> TranslatedLanguageCodes()
{
    std::vector<std::string> codes;
    for (const TLanguageFile& file : LanguageFiles)
        codes.emplace_back(file.Code);
    return codes;
}

std::string TranslationResource(const std::string& code)
{
    // The code is trimmed and upper-cased, so " de " finds "DE".
    const std::string upper = TextUpperCase(Trim(code));
    for (const TLanguageFile& file : LanguageFiles)
        if (upper == file.Code)
            return file.Resource;
    return {};
}

std::string SelectUiLanguage(const std::string& code)
{
    std::string chosen = TextUpperCase(Trim(code));
    // An unknown code falls back to English; for example, "XX" becomes "EN".
    if (chosen != "IT" && TranslationResource(chosen).empty())
        chosen = "EN";

    std::unique_ptr<QTranslator> translator;
    if (chosen != "IT") {
        translator = std::make_unique<QTranslator>();
        // If the resource fails to load, the choice falls back to the Italian sources with no
        // translator.
        if (!translator->load(QString::fromStdString(TranslationResource(chosen)))) {
            translator.reset();
            chosen = "IT";
        }
    }
    {
        // The translator is loaded outside the lock. Only the swap is locked, and it frees the old
        // translator, so a lookup on another thread never uses a freed one.
        std::lock_guard<std::mutex> lock(TranslatorLock);
        CurrentTranslator = std::move(translator);
        CurrentCode = chosen;
    }
    // Italian installs no single-language lookup. The all-languages lookup is installed on every
    // call.
    SetUiTextLookup(chosen == "IT" ? nullptr : &LookupText);
    SetUiTextAllLanguages(&LookupAllLanguages);
    SelectQtLanguage(chosen);
    return chosen;
}

} // namespace OrvoStore
