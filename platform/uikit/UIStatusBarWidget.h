#pragma once
// Internal: the status bar that a UIWindow draws across its top 20 points.

#include <QTimer>
#include <QWidget>

class UIStatusBarWidget : public QWidget {
public:
    explicit UIStatusBarWidget(QWidget* parent);
    void refresh();
    // The clock text shown now ("9:41").
    QString clockText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer clock_;
    QTimer spinner_;
    int spinnerStep_ = 0;
};
