#pragma once
// The lists of the settings windows that offer database rows: the carriers (with their codes
// kept beside the descriptions shown) and the receipt line with its document types.
#include "session/componentspediz.h"

#include <QStringList>
#include <memory>

class QComboBox;
namespace parametri {
class TTipiDocLinea;
}

// The carriers of VETTORI in a list that shows their descriptions; the codes are kept in a list
// parallel to the items.
class TElencoTrasportatori : public TComponentSpediz {
    Q_OBJECT
public:
    TElencoTrasportatori(QObject *owner, QComboBox *combo, TDataModuleSpediz *dataModule);

    // The code of the selected carrier; empty when none is selected.
    QString Get_Trasportatore() const;
    // Selects the carrier of the code (letter case ignored); nothing when the code is not listed.
    void Set_Trasportatore(const QString &codice);

    const QStringList &Codici() const { return m_codici; }

private:
    QComboBox *m_combo;
    QStringList m_codici;
};

// The carrier of the logistics exchange (SPEDIZ_TRASPORTATORE).
class TTrasportatoreLogistica : public TElencoTrasportatori {
    Q_OBJECT
public:
    using TElencoTrasportatori::TElencoTrasportatori;
};

// The carrier of the DHL exchange (DHL_TRASPORTATORE).
class TTrasportatoreDHL : public TElencoTrasportatori {
    Q_OBJECT
public:
    using TElencoTrasportatori::TElencoTrasportatori;
};

// The line of the incoming documents made from goods receipts (lines of kind 'DCAR') and the
// document types of the selected line, listed by a statement prepared once.
class TLineaTipoDoc : public TComponentSpediz {
    Q_OBJECT
public:
    TLineaTipoDoc(QObject *owner, QComboBox *comboTipoDoc, QComboBox *comboLinea, TDataModuleSpediz *dataModule);
    ~TLineaTipoDoc() override;

    QString Get_Linea() const;
    void Set_Linea(const QString &linea);  // then lists the line's types
    QString Get_TipoDoc() const;
    void Set_TipoDoc(const QString &tipo);
    // Empties the type list and, when a line is selected, lists its document types.
    void CaricaTipiDoc();

private:
    QComboBox *m_comboTipoDoc;
    QComboBox *m_comboLinea;
    std::unique_ptr<parametri::TTipiDocLinea> m_tipiDoc;
};
