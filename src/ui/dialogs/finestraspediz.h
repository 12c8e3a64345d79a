#pragma once
// Base of the module's six windows: the launch gives a window the session context and the data
// module it created, and the window frees them when it closes (the close sequence).
#include <QWidget>
#include <memory>

class TDataModuleSpediz;
class TTabXForm;

class TFinestraSpediz : public QWidget {
    Q_OBJECT
public:
    TFinestraSpediz(QWidget *owner, TDataModuleSpediz *dataModule);
    ~TFinestraSpediz() override;

    TDataModuleSpediz *DataModule() const { return m_dataModule; }
    TTabXForm *Sessione() const { return m_sessione; }

    // True once the launch registered the window: it then owns the session context and the data
    // module of its launch and frees them when it closes.
    bool ApertaDaHost = false;
    void AssumiSessione(std::unique_ptr<TTabXForm> sessione, std::unique_ptr<TDataModuleSpediz> dataModule);

protected:
    // Title: the window's prefix, the user's name, " - Ditta: " and the company name.
    void ImpostaTitolo(const QString &prefisso);
    // Restores the stored placement (the client area) of the window code inside the available
    // area of the screen; with none stored (or code 0) centres the window, made to fit the
    // screen. Called at the end of the window's initialisation.
    void RipristinaPosizione(int codiceFinestra);
    // Stores the placement of the window code, when it changed.
    void SalvaPosizione(int codiceFinestra);
    // Window-specific closing work, before the session context is released.
    virtual void ChiusuraFinestra() {}
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the window as its "Cancel" or "Chiudi" does: nothing is saved.
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDataModuleSpediz *m_dataModule;
    TTabXForm *m_sessione;
    // Declared in this order so that the data module is freed before the session context.
    std::unique_ptr<TTabXForm> m_sessionePosseduta;
    std::unique_ptr<TDataModuleSpediz> m_dataModulePosseduto;
};
