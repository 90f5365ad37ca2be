#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// The field rules and message texts of the support forms. Rules test the text as typed (no
// trimming); what is sent is trimmed at both ends.
class SupportFormRules {
public:
    // Page keys of the support inbox.
    static const QString contactKey;
    static const QString supportKey;
    static const QString reportKey;
    static const QString dmcaKey;
    static const QString deleteRequestKey;

    static const QStringList& enquiryTypes();      // contact form; the first is the default
    static const QStringList& supportCategories(); // support centre; the first is the default
    static const QStringList& priorities();        // "متوسط" is the default
    static QString defaultPriority();

    static std::optional<QString> nameError(const QString& text);
    static std::optional<QString> emailError(const QString& text);
    static bool isValidEmail(const QString& text);
    static std::optional<QString> requiredError(const QString& text, const QString& message);
    // Empty: `emptyMessage`; fewer UTF-16 units than `minimum`: `shortMessage`.
    static std::optional<QString> detailError(const QString& text, int minimum,
                                              const QString& emptyMessage,
                                              const QString& shortMessage);

    static QString contactContent(const QString& subject, const QString& enquiryType,
                                  const QString& message);
    static QString supportContent(const QString& category, const QString& priority,
                                  const QString& subject, const QString& details);
    static QString reportContent(const QString& category, const QString& priority,
                                 const QString& title, const QString& description,
                                 const QString& link);
    struct Dmca {
        bool owner = true;
        QString name, email, phone, address, work, link, details;
    };
    static QString dmcaContent(const Dmca& d);
};

} // namespace halvio
