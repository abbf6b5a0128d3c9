#include "ABAccessPrompt.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The system's own texts of the prompt.
const QString kTitleFormat = QStringLiteral("“%1”想访问您的通讯录");
const QString kRefuse = QStringLiteral("不允许");
const QString kAllow = QStringLiteral("好");

// Dims the whole window and keeps the alert box centred; it follows the window's size.
class PromptOverlay : public QWidget {
public:
    PromptOverlay(QWidget* window, const QString& applicationName, std::function<void(ABPromptAnswer)> answer)
        : QWidget(window), answer_(std::move(answer)) {
        setObjectName(QStringLiteral("ABAccessPrompt"));
        setAttribute(Qt::WA_DeleteOnClose);
        setGeometry(window->rect());
        window->installEventFilter(this);

        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("ABAccessPromptBox"));
        box->setFixedWidth(270);
        box->setAutoFillBackground(true);
        box->setStyleSheet(
            QStringLiteral("#ABAccessPromptBox { background: #f4f4f4; border-radius: 12px; }"
                           "QPushButton { border: none; color: #007aff; font-size: 17px; padding: 11px; }"));
        auto* title = new QLabel(kTitleFormat.arg(applicationName), box);
        title->setObjectName(QStringLiteral("ABAccessPromptTitle"));
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px; padding: 19px 16px;"));
        auto* refuse = new QPushButton(kRefuse, box);
        refuse->setObjectName(QStringLiteral("ABAccessPromptRefuse"));
        auto* allow = new QPushButton(kAllow, box);
        allow->setObjectName(QStringLiteral("ABAccessPromptAllow"));
        allow->setStyleSheet(QStringLiteral("font-weight: bold;"));
        connect(refuse, &QPushButton::clicked, this, &PromptOverlay::refuse);
        connect(allow, &QPushButton::clicked, this, &PromptOverlay::allow);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        buttons->addWidget(refuse);
        buttons->addWidget(allow);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        boxLayout->addWidget(title);
        boxLayout->addLayout(buttons);
        auto* centre = new QVBoxLayout(this);
        centre->addStretch();
        centre->addWidget(box, 0, Qt::AlignHCenter);
        centre->addStretch();
    }

    ~PromptOverlay() override {
        // The window went away under the prompt: the user has decided nothing.
        if (auto answer = std::move(answer_)) answer(ABPromptAnswer::Dismissed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 102));
    }
    // Modal: taps beside the box reach nothing underneath.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    void refuse() { deliver(ABPromptAnswer::Refused); }
    void allow() { deliver(ABPromptAnswer::Allowed); }
    void deliver(ABPromptAnswer choice) {
        auto answer = std::move(answer_);
        answer_ = nullptr;
        close();
        if (answer) answer(choice);
    }

    std::function<void(ABPromptAnswer)> answer_;
};

QWidget* applicationWindow() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && !widget->inherits("QMenu")) return widget;
    return nullptr;
}

}  // namespace

bool ABPresentAccessPrompt(const QString& applicationName, std::function<void(ABPromptAnswer)> answer) {
    QWidget* window = applicationWindow();
    if (!window) return false;
    auto* overlay = new PromptOverlay(window, applicationName, std::move(answer));
    overlay->show();
    overlay->raise();
    if (auto* allow = overlay->findChild<QWidget*>(QStringLiteral("ABAccessPromptAllow"))) allow->setFocus();
    return true;
}
