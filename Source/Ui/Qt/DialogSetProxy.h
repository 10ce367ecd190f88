#pragma once
// The proxy dialog: the user edits the HTTP proxy settings, and "Salva" proves them with a
// connection check through the application manager before it accepts them. A failed check shows
// the code and its text, puts the settings in force before back everywhere and keeps the dialog
// open. The password is masked and never shown or logged.
//
// Threading contract: a Qt dialog, main thread only. The connection check blocks the main thread
// while it runs (the wait text is painted first).
#include "Base/UiText.h"
#include "Apps/AppManager.h"
#include "Ui/Qt/Controls.h"
#include "Utils/ConfigProxy.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace OrvoStore {

namespace ProxyTexts {
inline constexpr const char* Title = TrNoop("ProxyDialog", "Impostazione server proxy http");
inline constexpr const char* InfoDefault =
    TrNoop("ProxyDialog", "Se si utilizza un server proxy specificare la sua configurazione.");
inline constexpr const char* Checking = TrNoop("ProxyDialog", "Verifica configurazione proxy in corso. Attendere...");
inline constexpr const char* WrongSettings = TrNoop("ProxyDialog", "Configurazione errata!");
} // namespace ProxyTexts

class TDialogSetProxy : public QDialog {
public:
    // The controls, by their names in the dialog's design.
    struct TControls {
        QWidget* shpTop = nullptr;
        QWidget* shpBottom = nullptr;
        TAcLabel* lblProgram = nullptr;
        TAcLabel* lblInfo = nullptr;
        QCheckBox* ckExistProxy = nullptr;
        TAcLabel* lblIndirizzo = nullptr;
        QLineEdit* EdIndirizzo = nullptr;
        TAcLabel* lblPorta = nullptr;
        QLineEdit* EdPorta = nullptr;
        TAcLabel* lblUserName = nullptr;
        QLineEdit* EdUserName = nullptr;
        TAcLabel* lblPassword = nullptr;
        QLineEdit* EdPassword = nullptr;
        QPushButton* btnOk = nullptr;
        QPushButton* btnCancel = nullptr;
    };

    // ACodError: the code of the failure that made the program ask (0 when the user asked).
    TDialogSetProxy(TAppManager& AAppManager, int ACodError, QWidget* parent = nullptr);

    void SetConfigProxy(const TConfigProxy& AConfigProxy);
    TConfigProxy GetConfigProxy() const;

    const TControls& Controls() const { return F; }
    int CodError() const { return FCodError; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControls();
    void ShowInfo();
    void UpdateEnabled();
    void ExistProxyClicked();
    void btnOkClick();

    TControls F;
    TAppManager& FAppManager;
    int FCodError = 0;
    TConfigProxy FOriginalConfigProxy;
};

// Shows the dialog modally on the settings; true when it closed with new, verified settings
// (then AConfigProxy holds them; they were stored through the manager's SaveProxy).
bool ShowProxyDialog(TAppManager& AAppManager, TConfigProxy& AConfigProxy, int ACodError, QWidget* parent);

} // namespace OrvoStore
