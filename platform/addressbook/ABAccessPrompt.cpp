#include "ABAccessPrompt.h"

#include "UIWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The system's own texts of the prompt.
const QString kTitleFormat = QStringLiteral("“%1”想访问您的通讯录");
const QString kRefuse = QStringLiteral("不允许");
const QString kAllow = QStringLiteral("好");

// An overlay of the key window that dims it and holds the alert box in its middle.
class PromptOverlay : public QWidget {
public:
    PromptOverlay(const QString& applicationName, std::function<void(ABPromptAnswer)> answer)
        : answer_(std::move(answer)) {
        setObjectName(QStringLiteral("ABAccessPrompt"));

        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("ABAccessPromptBox"));
        box->setFixedWidth(270);
        box->setAutoFillBackground(true);
        box->setStyleSheet(
            QStringLiteral("#ABAccessPromptBox { background: #f4f4f4; border-radius: 12px; }"
                           "QPushButton { border: none; border-top: 1px solid #c8c7cc; color: #007aff; font-size: 17px;"
                           " padding: 11px; }"
                           "#ABAccessPromptRefuse { border-right: 1px solid #c8c7cc; }"));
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

    ~PromptOverlay() override { abandon(); }

    void present() {
        UIWindow::presentOverlayInKeyWindow(this);
        shown_ = true;
        raise();
        if (auto* allow = findChild<QWidget*>(QStringLiteral("ABAccessPromptAllow"))) allow->setFocus();
    }

protected:
    // A window that goes away hands its overlays back without a parent: the user has
    // decided nothing, and the prompt goes too.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ParentChange && !parentWidget() && shown_ && answer_) {
            abandon();
            deleteLater();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 102));
    }
    // Shown as a window of its own (no key window) and closed by the user: nothing decided.
    void closeEvent(QCloseEvent* event) override {
        if (answer_) {
            abandon();
            deleteLater();
        }
        QWidget::closeEvent(event);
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
        UIWindow::dismissOverlay(this);
        deleteLater();
        if (answer) answer(choice);
    }
    void abandon() {
        auto answer = std::move(answer_);
        answer_ = nullptr;
        if (answer) answer(ABPromptAnswer::Dismissed);
    }

    std::function<void(ABPromptAnswer)> answer_;
    bool shown_ = false;
};

}  // namespace

bool ABPresentAccessPrompt(const QString& applicationName, std::function<void(ABPromptAnswer)> answer) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;  // no widgets to show
    (new PromptOverlay(applicationName, std::move(answer)))->present();
    return true;
}
