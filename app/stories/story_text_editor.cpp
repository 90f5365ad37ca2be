/*
 * Holds the text of a story and the style chosen for it, and shows both in an editable card. The
 * controls write their choice into the fields and emit styleChanged(); they do not restyle
 * anything themselves. refresh() carries the fields back to the card, the swatches and the size
 * controls. Nothing here calls it, so the owner has to, once after construction and again after
 * each change of style.
 */
#include "app/stories/story_text_editor.h"

#include "app/stories/story_look.h"
#include "app/stories/story_style.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

// The order matters: a swatch's index in m_swatches is its colour's index here, and refresh()
// pairs them by it.
const QList<QColor>& StoryTextEditor::palette() {
    static const QList<QColor> colours = [] {
        const QRgb values[] = {
            0xFF000000, 0xFFFFFFFF, 0xFF1A237E, 0xFF283593, 0xFF3F51B5, 0xFF1976D2, 0xFF039BE5,
            0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107,
            0xFFFF9800, 0xFFFF5722, 0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF5E35B1,
            0xFF4527A0, 0xFF311B92, 0xFF00695C, 0xFF004D40, 0xFF2E7D32, 0xFF1B5E20, 0xFF827717,
            0xFF3E2723, 0xFF4E342E, 0xFF795548, 0xFF6D4C41, 0xFF607D8B, 0xFF455A64, 0xFF263238,
            0xFFFFCDD2, 0xFFFFF9C4, 0xFFE1BEE7, 0xFFC8E6C9, 0xFFB3E5FC,
        };
        QList<QColor> out;
        for (QRgb v : values)
            out.append(QColor::fromRgba(v));
        return out;
    }();
    return colours;
}

StoryTextEditor::StoryTextEditor(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"storyTextEditor"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_card = new QWidget(this);
    // StoryLook::textCard() selects the card by this name.
    m_card->setObjectName(u"storyTextCard"_s);
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setFixedHeight(300);
    auto* inCard = new QVBoxLayout(m_card);
    inCard->setContentsMargins(20, 20, 20, 20);
    m_field = new QTextEdit(m_card);
    m_field->setObjectName(u"storyTextField"_s);
    m_field->setAcceptRichText(false);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setAlignment(Qt::AlignCenter);
    inCard->addWidget(m_field);
    column->addWidget(m_card);
    // Alignment belongs to each paragraph, so it is applied again to the whole text after every
    // edit. Signals are blocked because setting it changes the document and would call this
    // handler again.
    connect(m_field, &QTextEdit::textChanged, this, [this] {
        QSignalBlocker block(m_field);
        // Saved because selectAll() replaces the cursor; restoring it keeps the user's position
        // and selection.
        QTextCursor cursor = m_field->textCursor();
        m_field->selectAll();
        m_field->setAlignment(Qt::AlignCenter);
        m_field->setTextCursor(cursor);
    });

    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel(u"خلفية:"_s, this));
    auto* strip = new QScrollArea(this);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(48);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* swatches = new QWidget(strip);
    auto* row = new QHBoxLayout(swatches);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(6);
    for (int i = 0; i < palette().size(); ++i) {
        auto* b = new QToolButton(swatches);
        b->setObjectName(u"storyBackground%1"_s.arg(i));
        b->setFixedSize(28, 28);
        b->setCursor(Qt::PointingHandCursor);
        const QColor c = palette().at(i);
        connect(b, &QToolButton::clicked, this, [this, c] { setBackgroundColor(c); });
        row->addWidget(b);
        m_swatches.append(b);
    }
    // Comes after the buttons are in the layout, as the scroll area sizes its contents from their
    // size hint at this point.
    strip->setWidget(swatches);
    colours->addWidget(strip, 1);
    column->addLayout(colours);

    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(u"حجم الخط:"_s, this));
    m_sizeSlider = new QSlider(Qt::Horizontal, this);
    m_sizeSlider->setObjectName(u"storyFontSize"_s);
    m_sizeSlider->setRange(14, 48);
    m_sizeLabel = new QLabel(this);
    size->addWidget(m_sizeSlider, 1);
    size->addWidget(m_sizeLabel);
    column->addLayout(size);
    // Connected after setRange(), which moves the slider from 0 to 14; an earlier connection would
    // replace the initial size of 18 with 14.
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this](int v) {
        m_fontSize = v;
        Q_EMIT styleChanged();
    });

    auto* fonts = new QHBoxLayout;
    fonts->addWidget(new QLabel(u"سمك:"_s, this));
    m_weights = new QComboBox(this);
    m_weights->setObjectName(u"storyFontWeight"_s);
    m_weights->addItem(u"Normal"_s, 400);
    m_weights->addItem(u"Medium"_s, 600);
    m_weights->addItem(u"Bold"_s, 700);
    // Matches the initial m_fontWeight of 600. The handler is connected later, so filling the box
    // and selecting here emit no styleChanged().
    m_weights->setCurrentIndex(1);
    fonts->addWidget(m_weights);
    fonts->addWidget(new QLabel(u"الخط:"_s, this));
    m_families = new QComboBox(this);
    m_families->setObjectName(u"storyFontFamily"_s);
    // The empty data marks the default family, which the handler stores as no family at all.
    m_families->addItem(u"افتراضي"_s, QString());
    for (const QString& f :
         {u"Tajawal"_s, u"Roboto"_s, u"Noto Sans Arabic"_s, u"Amiri"_s, u"Montserrat"_s})
        m_families->addItem(f, f);
    fonts->addWidget(m_families);
    fonts->addStretch();
    column->addLayout(fonts);
    connect(m_weights, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_fontWeight = i < 0 ? 600 : m_weights->itemData(i).toInt();
        Q_EMIT styleChanged();
    });
    connect(m_families, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString f = m_families->itemData(i).toString();
        m_fontFamily = f.isEmpty() ? std::nullopt : std::optional<QString>(f);
        Q_EMIT styleChanged();
    });
}

QString StoryTextEditor::text() const {
    return m_field->toPlainText();
}

// Replacing the text fires textChanged, so the new paragraphs are centred by the same handler as
// typed ones.
void StoryTextEditor::setText(const QString& text) {
    m_field->setPlainText(text);
}

void StoryTextEditor::focusText() {
    m_field->setFocus();
}

QColor StoryTextEditor::autoTextColor() const {
    return StoryStyle::autoTextColour(m_background);
}

// The text colour made translucent: black at about 54 percent or white at about 70.
QColor StoryTextEditor::autoHintColor() const {
    return autoTextColor() == QColor(Qt::black) ? QColor::fromRgba(0x8A000000)
                                                : QColor::fromRgba(0xB3FFFFFF);
}

// Without a chosen family the widget's own font family stays. Fractions of a pixel are cut off.
QFont StoryTextEditor::textStyle() const {
    QFont f = font();
    f.setPixelSize(int(m_fontSize));
    f.setWeight(StoryStyle::qtWeight(m_fontWeight));
    if (m_fontFamily)
        f.setFamily(*m_fontFamily);
    return f;
}

void StoryTextEditor::setBackgroundColor(const QColor& colour) {
    m_background = colour;
    Q_EMIT styleChanged();
}

void StoryTextEditor::stepFontSize(double delta) {
    // The range is wider than the slider's 14 to 48, so stepping can reach sizes the slider cannot
    // show. From 115, a step of 10 stops at 120.
    m_fontSize = std::clamp(m_fontSize + delta, 10.0, 120.0);
    Q_EMIT styleChanged();
}

void StoryTextEditor::refresh() {
    const QColor text = autoTextColor();
    const QColor hint = autoHintColor();
    m_card->setStyleSheet(StoryLook::textCard(m_background));
    m_field->setStyleSheet(StoryLook::textField(text));
    QPalette pal = m_field->palette();
    // The style sheet has no colour for the placeholder, so the hint goes in through the palette.
    pal.setColor(QPalette::PlaceholderText, hint);
    pal.setColor(QPalette::Text, text);
    m_field->setPalette(pal);
    m_field->setFont(textStyle());
    m_field->setPlaceholderText(u"اكتب قصتك..."_s);
    for (int i = 0; i < m_swatches.size(); ++i) {
        const QColor c = palette().at(i);
        // A background outside the palette, such as the initial one, leaves no swatch marked.
        m_swatches.at(i)->setStyleSheet(StoryLook::swatch(c, c.rgba() == m_background.rgba(), 28));
    }
    {
        // Without the block the slider would write its limited value back: a size of 60 would
        // become 48, and styleChanged() would fire from within the refresh.
        const QSignalBlocker block(m_sizeSlider);
        m_sizeSlider->setValue(int(std::clamp(m_fontSize, 14.0, 48.0)));
    }
    // Shows the actual size, so it still reads 60 while the slider rests at 48.
    m_sizeLabel->setText(QString::number(int(m_fontSize)));
}

} // namespace halvio
