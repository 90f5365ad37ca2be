#pragma once

#include <QWidget>

class QVBoxLayout;

namespace halvio::jobs {

class NewJobSeekersPage;

// The "ملفي المهني" tab: the prompt to create a profile, or the own profile's card with its
// actions menu and its statistics.
class MyProfessionalProfileTab : public QWidget {
    Q_OBJECT
public:
    MyProfessionalProfileTab(NewJobSeekersPage* page, QWidget* parent);

private:
    void refresh();
    QWidget* _buildCreateProfilePrompt();
    QWidget* _buildMyProfileCard();
    QWidget* _buildProfileStats();

    NewJobSeekersPage* m_page;
    QVBoxLayout* m_content;
};

} // namespace halvio::jobs
