#pragma once

#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace halvio {

// The product's landing page: name, welcome, three download buttons that announce what is
// coming, a strip of screenshots and the six features; it follows the window's width.
class HalvioDownloadPage : public QWidget {
    Q_OBJECT
public:
    enum class WidthClass { Mobile, Tablet, Desktop };
    // Above 900 desktop, above 600 tablet, else mobile.
    static WidthClass classify(int width);

    struct Feature {
        QString icon;
        QString title;
        QString description;
        QColor accent;
    };
    static const QList<Feature>& features();

    explicit HalvioDownloadPage(QWidget* parent = nullptr);

    WidthClass widthClass() const { return m_class; }
    int featureColumns() const;
    QPushButton* androidButton() const { return m_android; }
    QPushButton* iphoneButton() const { return m_iphone; }
    QPushButton* webButton() const { return m_web; }

    void _showComingSoon(const QString& featureName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    WidthClass m_class = WidthClass::Desktop;
    bool m_laidOut = false;
    QWidget* m_column;
    QGridLayout* m_buttons;
    QGridLayout* m_grid;
    QList<QWidget*> m_featureCards;
    QList<QWidget*> m_shotCards;
    QScrollArea* m_shots;
    QLabel* m_logo;
    QLabel* m_name;
    QPushButton* m_android;
    QPushButton* m_iphone;
    QPushButton* m_web;
};

} // namespace halvio
