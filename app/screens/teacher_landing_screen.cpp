#include "screens/teacher_landing_screen.h"

#include "platform/external_url.h"
#include "screens/local_exam_screens.h"
#include "screens/splash_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/api_config.h"
#include "services/app_role.h"
#include "services/tour_service.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/auth_kit.h"
#include "ui/labels.h"

#include <QLabel>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {
// Buttons that stretch across a whole desktop window read badly; the column stops here.
constexpr int kColumnMaxWidth = 560;

// A button of one of the theme's kinds whose label goes onto more lines when the column is too narrow for
// it (the smallest window with the largest text), rather than running past its edges.
template <typename Base>
class WrappingButton : public Base {
public:
    explicit WrappingButton(const QString &text, QWidget *parent) : Base(text, parent)
    {
        // As tall as its lines need, which a fixed height would not allow.
        QSizePolicy policy = Base::sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        Base::setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int textHeight = textBounds(contentsFor(QRect(0, 0, width, Base::sizeHint().height())).width() - iconRoom()).height();
        return std::max(Base::sizeHint().height(), textHeight + 2 * kPaddingV);
    }
    // As narrow as its longest word, so the column is never held wider than the window.
    QSize minimumSizeHint() const override
    {
        int longest = 0;
        for (const QString &word : Base::text().split(u' ', Qt::SkipEmptyParts)) longest = std::max(longest, Base::fontMetrics().horizontalAdvance(word));
        const QRect whole(0, 0, 1000, Base::sizeHint().height());
        return {whole.width() - contentsFor(whole).width() + iconRoom() + longest + 1, Base::sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        Base::initStyleOption(&option);
        const QString text = option.text;
        const QIcon icon = option.icon;
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect contents = contentsFor(Base::rect());
        const QRect bounds = textBounds(contents.width() - iconRoom());
        const int left = contents.x() + (contents.width() - iconRoom() - bounds.width()) / 2;
        if (!icon.isNull()) {
            const QSize size = Base::iconSize();
            icon.paint(&painter, QRect(QPoint(left, contents.center().y() - size.height() / 2), size));
        }
        painter.setPen(Base::palette().color(QPalette::ButtonText));
        painter.drawText(QRect(left + iconRoom(), contents.center().y() - bounds.height() / 2, bounds.width(), bounds.height()),
                         Qt::TextWordWrap | Qt::AlignHCenter, text);
    }

private:
    static constexpr int kPaddingV = 10;
    static constexpr int kIconGap = 8;
    QRect contentsFor(const QRect &rect) const
    {
        QStyleOptionButton option;
        Base::initStyleOption(&option);
        option.rect = rect;
        return Base::style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    }
    int iconRoom() const { return Base::icon().isNull() ? 0 : Base::iconSize().width() + kIconGap; }
    QRect textBounds(int width) const
    {
        return Base::fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), INT_MAX), Qt::TextWordWrap | Qt::AlignHCenter, Base::text());
    }
};
}

TeacherLandingScreen::TeacherLandingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("teacherLandingScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // A short window scrolls the column instead of squeezing its icon and texts.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("teacherLandingScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(scroll);
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *body = new QWidget(page);
    body->setMaximumWidth(kColumnMaxWidth);
    // Ignored: the centred column takes the whole width up to its maximum, not just its hint.
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    outer->addWidget(body, 0, Qt::AlignHCenter);
    auto *column = authkit::column(body, 12);
    column->addStretch(1);

    const QColor accent = palette().color(QPalette::Highlight);
    auto *icon = new QLabel(body);
    icon->setAlignment(Qt::AlignHCenter);
    icon->setPixmap(authkit::icon(QStringLiteral("presenter"), accent, 72).pixmap(72, 72));
    column->addWidget(icon);
    auto *heading = authkit::heading(QStringLiteral("Teacher dashboard"), body);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto *text = plainLabel(
        QStringLiteral("Manage your classes, approve students, set exams and follow progress on the web dashboard — it "
                       "works best on a computer.\n\nFirst time here? Register on the dashboard; an administrator "
                       "approves your account, then you can sign in."),
        body);
    text->setAlignment(Qt::AlignHCenter);
    Typography::setStyle(text, TextStyle::BodyMedium);
    column->addWidget(text);
    column->addSpacing(12);

    auto *open = new WrappingButton<FilledButton>(QStringLiteral("Open teacher dashboard"), body);
    open->setIconFromLook(QStringLiteral("open_in_new"), 24);
    connect(open, &QPushButton::clicked, this, [this] { openDashboard(); });
    column->addWidget(open);
    auto *host = new WrappingButton<OutlinedButton>(QStringLiteral("Host an exam (offline / no internet)"), body);
    host->setIconFromLook(QStringLiteral("lan"), 24);
    connect(host, &QPushButton::clicked, this, [this] {
        Navigator *navigator = Navigator::of(this);
        if (!navigator) return;
        if (QWidget *page = LocalExamScreens::newHostScreen()) runWithoutWaiting(navigator->push(page));
    });
    column->addWidget(host);
    auto *whiteboard = new WrappingButton<OutlinedButton>(QStringLiteral("Whiteboard (for Zoom / Meet)"), body);
    whiteboard->setIconFromLook(QStringLiteral("draw"), 24);
    connect(whiteboard, &QPushButton::clicked, this, [this] { openWhiteboard(this); });
    column->addWidget(whiteboard);
    auto *student = new WrappingButton<OutlinedButton>(QStringLiteral("I'm a student instead"), body);
    student->setIconFromLook(QStringLiteral("school"), 24);
    connect(student, &QPushButton::clicked, this, [this] { switchToStudent(); });
    column->addWidget(student);
    auto *replay = new WrappingButton<TextButton>(QStringLiteral("Replay welcome tour"), body);
    replay->setIconFromLook(QStringLiteral("replay"), 24);
    connect(replay, &QPushButton::clicked, this, [this] { replayTour(); });
    column->addWidget(replay);
    column->addStretch(1);
    scroll->setWidget(page);
}

void TeacherLandingScreen::openDashboard()
{
    // Opened whether or not a real base address is set: the browser shows what is there.
    const bool opened = openExternalUrl(QUrl(ApiConfig::baseUrl() + QStringLiteral("/teacher")));
    if (!opened) showSnack(QStringLiteral("Could not open the teacher dashboard."));
}

void TeacherLandingScreen::switchToStudent()
{
    // The next start goes by the stored role: unstored, the switch would not last, so it does not happen.
    if (!AppRole::setStudent()) {
        showSnack(QStringLiteral("Could not change the role on this device. Please try again."));
        return;
    }
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->pushReplacement(new SplashScreen));
}

void TeacherLandingScreen::replayTour()
{
    // Stored as unseen first: closing the app in the middle of the tour shows it again at the next start.
    if (!TourService::resetTeacherTour()) {
        showSnack(QStringLiteral("Could not reset the welcome tour on this device. Please try again."));
        return;
    }
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new TeacherWelcomeTourScreen));
}

void TeacherLandingScreen::showSnack(const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text, 4000);
}
