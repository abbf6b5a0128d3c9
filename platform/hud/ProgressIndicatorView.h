#pragma once
// Internal: the widget the progress indicator draws with.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

class ProgressIndicatorView : public QWidget {
public:
    enum class Kind { Spinner, Success, Error };
    ProgressIndicatorView();

    void showForm(Kind kind, const QString& status);
    Kind kind() const { return kind_; }
    const QString& status() const { return status_; }
    QRectF boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_ = Kind::Spinner;
    QString status_;
    QTimer spin_;
    int step_ = 0;
    QImage success_;
    QImage error_;
};
