/*
 * Shows a fixed-size modal dialog with a bold warning text, a painted padlock, a password field
 * and "Si"/"No" buttons, and accepts only when the typed password matches the stored one. "No"
 * rejects directly, while "Si" runs ButtonSiClick: it calls the password-reading callback and
 * passes its result and the typed text to VerificaPassword. The callback's exception is stored in
 * m_errore rather than thrown, and the dialog rejects; the overridden exec() raises it again once
 * the modal loop has ended. SetAvviso sets the warning text and is meant to be called before
 * exec().
 */
#include "ui/dialogs/conflumarapwdform.h"

#include "ui/dialogs/finestra.h"
#include "ui/dialogs/interazione.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A padlock: the picture in the middle of the window.
class Lucchetto : public QWidget {
public:
    // The widget expands in both directions. With stretch 1 in the dialog's layout, it takes
    // whatever height the label, the field row and the buttons leave.
    explicit Lucchetto(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("ImageLucchetto"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is a square 80% of the shorter side, centred in the widget. For example, a
        // 380×250 widget gives a side of 200 and a square at (90, 25).
        const qreal lato = qMin(width(), height()) * 0.8;
        const QRectF area((width() - lato) / 2, (height() - lato) / 2, lato, lato);

        // Every measure is a fraction of the side. With a side of 200, the body is 140×100 at (30,
        // 90) inside the square, and the shackle's ellipse box is 88×120 at (56, 16).
        const QRectF corpo(area.left() + lato * 0.15, area.top() + lato * 0.45, lato * 0.7, lato * 0.5);
        const QRectF arco(area.left() + lato * 0.28, area.top() + lato * 0.08, lato * 0.44, lato * 0.6);

        p.setPen(QPen(QColor(90, 90, 100), lato * 0.07, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree, so this draws the upper half of the ellipse.
        // The two lines carry its ends straight down, from the ellipse's mid height to the body's
        // top.
        p.drawArc(arco, 0, 180 * 16);
        p.drawLine(QPointF(arco.left(), arco.center().y()), QPointF(arco.left(), corpo.top()));
        p.drawLine(QPointF(arco.right(), arco.center().y()), QPointF(arco.right(), corpo.top()));

        // The body is painted after the shackle, so it covers the round caps where the shackle
        // meets it.
        p.setPen(QPen(QColor(120, 80, 10), 2));
        p.setBrush(QColor(230, 170, 40));
        p.drawRoundedRect(corpo, lato * 0.05, lato * 0.05);

        QPainterPath foro;
        // The keyhole is a circle 42% down the body plus a narrow bar hanging from the circle's
        // centre. simplified() merges them into one outline; otherwise the default odd-even fill
        // would leave their overlap empty.
        const QPointF centro(corpo.center().x(), corpo.top() + corpo.height() * 0.42);
        foro.addEllipse(centro, lato * 0.05, lato * 0.05);
        foro.addRect(QRectF(centro.x() - lato * 0.02, centro.y(), lato * 0.04, corpo.height() * 0.3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 40, 5));
        p.drawPath(foro.simplified());
    }
};

} // namespace

// With CustomizeWindowHint and only WindowTitleHint, the title bar has no close, minimise or
// maximise buttons.
TConfLumaraPwdForm::TConfLumaraPwdForm(QWidget *owner, std::function<QString()> leggiPassword)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_leggiPassword(std::move(leggiPassword))
{
    setObjectName(QStringLiteral("ConfLumaraPwdForm"));
    setWindowTitle(QStringLiteral("Conferma utente"));
    setWindowIcon(IconaSpediz());
    setFixedSize(400, 450);

    LabelAvviso = new QLabel(this);
    LabelAvviso->setObjectName(QStringLiteral("LabelAvviso"));
    LabelAvviso->setAlignment(Qt::AlignCenter);
    LabelAvviso->setWordWrap(true);
    QFont grassetto = LabelAvviso->font();
    grassetto.setBold(true);
    LabelAvviso->setFont(grassetto);

    ButtonPassword = new QPushButton(QStringLiteral("Password"), this);
    ButtonPassword->setObjectName(QStringLiteral("ButtonPassword"));
    // The flat button is kept out of focus and is not auto-default. It works as a caption beside
    // the field, and Enter still goes to ButtonSi, the default button.
    ButtonPassword->setFlat(true);
    ButtonPassword->setFocusPolicy(Qt::NoFocus);
    ButtonPassword->setAutoDefault(false);

    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    ButtonSi = new QPushButton(QStringLiteral("Si"), this);
    ButtonSi->setObjectName(QStringLiteral("ButtonSi"));
    ButtonSi->setDefault(true);
    ButtonNo = new QPushButton(QStringLiteral("No"), this);
    ButtonNo->setObjectName(QStringLiteral("ButtonNo"));
    connect(ButtonSi, &QPushButton::clicked, this, &TConfLumaraPwdForm::ButtonSiClick);
    connect(ButtonNo, &QPushButton::clicked, this, &QDialog::reject);

    auto *riga = new QHBoxLayout;
    riga->addWidget(ButtonPassword);
    riga->addWidget(EditPassword, 1);

    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ButtonSi);
    pulsanti->addWidget(ButtonNo);
    pulsanti->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelAvviso);
    // Only the padlock has stretch, so it alone grows or shrinks within the fixed window size.
    layout->addWidget(new Lucchetto(this), 1);
    layout->addLayout(riga);
    layout->addLayout(pulsanti);
}

void TConfLumaraPwdForm::SetAvviso(const QString &testo)
{
    LabelAvviso->setText(testo);
}

void TConfLumaraPwdForm::showEvent(QShowEvent *event)
{
    // Alt letters are given before the window appears. Centring runs after the base class has
    // handled the show, so the window's real frame can be used if it already has one.
    AssegnaTastiRapidi(this);
    QDialog::showEvent(event);
    CentraSulDesktop(this);
}

int TConfLumaraPwdForm::exec()
{
    // Each run starts with no pending error. The rethrow swaps the member back to null before the
    // exception leaves, so the dialog can be run again.
    m_errore = nullptr;
    const int esito = QDialog::exec();
    if (m_errore)
        std::rethrow_exception(std::exchange(m_errore, nullptr));
    return esito;
}

void TConfLumaraPwdForm::ButtonSiClick()
{
    QString memorizzata;
    try {
        // Without a callback, the stored password is taken as empty text.
        memorizzata = m_leggiPassword ? m_leggiPassword() : QString();
    } catch (...) {
        // An exception must not cross the event loop: exec() raises it again.
        m_errore = std::current_exception();
        reject();
        return;
    }
    // A missing or wrong password keeps the dialog open after a warning; only a confirmed one ends
    // it with Accepted.
    switch (VerificaPassword(memorizzata, EditPassword->text())) {
    case TEsitoPassword::Mancante:
        InterazioneUtente().Avviso(this, QStringLiteral("E' necessario inserire la password"));
        return;
    case TEsitoPassword::Errata:
        InterazioneUtente().Avviso(this, QStringLiteral("Password errata"));
        // The next attempt is typed afresh, not appended to the wrong one.
        EditPassword->clear();
        EditPassword->setFocus();
        return;
    case TEsitoPassword::Confermata:
        accept();
        return;
    }
}
