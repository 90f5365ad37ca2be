#pragma once

#include "app/accounts/user_profile.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class ProfileManageApi;

// The signed-in user's display name and user name, and the account's e-mail address with a
// way to change it. A name or user name the rules or the backend refuse is not saved and the
// reason shows.
class ProfileInfoPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The e-mail change page; unset: the opener registered at start-up.
        std::function<QCoro::Task<>(QWidget* from)> changeEmail;
    };

    explicit ProfileInfoPage(ProfileManageApi& api, QWidget* parent = nullptr);
    ProfileInfoPage(ProfileManageApi& api, Options options, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<UserProfile>& profile() const { return m_profile; }

    QCoro::Task<> _load();
    QCoro::Task<> _saveNameUsername();

private:
    QCoro::Task<> _changeEmail();
    void show_();
    ProfileManageApi& api() const;

    ProfileManageApi& m_api;
    Options m_options;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<UserProfile> m_profile;
    QVBoxLayout* m_skeletons = nullptr;
    QWidget* m_form = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_username = nullptr;
    QLabel* m_email = nullptr;
    QPushButton* m_editEmail = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace halvio
