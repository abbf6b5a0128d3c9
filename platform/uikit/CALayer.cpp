#include "CALayer.h"

#include "NSArray.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kFrameMs = 16;

bool knownKeyPath(const QString& path) {
    return path == QLatin1String("transform.translation.x") || path == QLatin1String("transform.translation.y") ||
           path == QLatin1String("position.x") || path == QLatin1String("position.y");
}
}  // namespace

double CACurrentMediaTime() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double CALayer::now() { return CACurrentMediaTime(); }

CALayer::CALayer() = default;
CALayer::~CALayer() = default;

void CALayer::notify() const {
    if (changed_) changed_();
}

void CALayer::setAnchorPoint(CGPoint p) {
    anchorPoint_ = p;
    notify();
}
void CALayer::setPosition(CGPoint p) {
    position_ = p;
    notify();
}
void CALayer::setBounds(CGRect b) {
    bounds_ = b;
    notify();
}

CGRect CALayer::frame() const {
    const CGRect local = CGRectMake(-anchorPoint_.x * bounds_.size.width, -anchorPoint_.y * bounds_.size.height,
                                    bounds_.size.width, bounds_.size.height);
    const CGRect r = CGAffineTransformIsIdentity(transform_) ? local : CGRectApplyAffineTransform(local, transform_);
    return CGRectOffset(r, position_.x, position_.y);
}

void CALayer::setFrame(CGRect f) {
    f = CGRectStandardize(f);
    // Like the platform, a frame set under a transform other than a translation is undefined;
    // here the size is taken as given and the transform's translation is kept out of the position.
    bounds_.size = f.size;
    position_ = CGPointMake(f.origin.x + anchorPoint_.x * f.size.width - transform_.tx,
                            f.origin.y + anchorPoint_.y * f.size.height - transform_.ty);
    notify();
}

void CALayer::setAffineTransform(const CGAffineTransform& t) {
    transform_ = t;
    notify();
}
void CALayer::setCornerRadius(CGFloat r) {
    cornerRadius_ = r;
    notify();
}
void CALayer::setMasksToBounds(bool m) {
    masksToBounds_ = m;
    notify();
}
void CALayer::setBackgroundColor(CGColorRef c) {
    backgroundColor_ = std::move(c);
    notify();
}
void CALayer::setBorderWidth(CGFloat w) {
    borderWidth_ = w;
    notify();
}
void CALayer::setBorderColor(CGColorRef c) {
    borderColor_ = std::move(c);
    notify();
}
void CALayer::setOpacity(float o) {
    opacity_ = o;
    notify();
}
void CALayer::setHidden(bool h) {
    hidden_ = h;
    notify();
}

void CALayer::addAnimation(const Ref<CAAnimation>& animation, const Ref<NSString>& key) {
    if (!animation) return;
    Ref<CAAnimation> copy = animation->copy();
    if (auto p = std::dynamic_pointer_cast<CAPropertyAnimation>(copy); p && !knownKeyPath(p->keyPath()))
        qWarning("CALayer: key path \"%s\" cannot be animated here; the animation runs without visible effect",
                 qPrintable(p->keyPath()));
    const QString name = key ? key->qString() : QStringLiteral("<anonymous-%1>").arg(++anonymousKeys_);
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i].key == name) {
            stop(i, false);
            break;
        }
    }
    running_.push_back({name, copy, now(), false});
    ensureTimer();
    notify();
}

Ref<CAAnimation> CALayer::animationForKey(const Ref<NSString>& key) const {
    if (!key) return nullptr;
    for (const auto& r : running_)
        if (r.key == key->qString()) return r.animation;
    return nullptr;
}

Ref<NSArray> CALayer::animationKeys() const {
    if (running_.empty()) return nullptr;
    std::vector<id> keys;
    for (const auto& r : running_) keys.push_back(NSStr(r.key));
    return NSArray::arrayWithObjects(std::move(keys));
}

void CALayer::removeAnimationForKey(const Ref<NSString>& key) {
    if (!key) return;
    for (std::size_t i = 0; i < running_.size(); ++i) {
        if (running_[i].key == key->qString()) {
            stop(i, false);
            notify();
            return;
        }
    }
}

void CALayer::removeAllAnimations() {
    while (!running_.empty()) stop(0, false);
    notify();
}

NSTimeInterval CALayer::elapsedForKey(const Ref<NSString>& key) const {
    if (!key) return -1;
    for (const auto& r : running_)
        if (r.key == key->qString()) return now() - r.begin;
    return -1;
}

// Takes the animation out of the list and tells its delegate; the delegate may add new
// animations, so nothing about the list is assumed afterwards.
void CALayer::stop(std::size_t index, bool finished) {
    Running r = std::move(running_[index]);
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
    if (running_.empty() && timer_) timer_->stop();
    if (auto d = r.animation->delegate()) d->animationDidStop(r.animation, finished);
}

void CALayer::ensureTimer() {
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(kFrameMs);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { tick(); });
    }
    if (!timer_->isActive()) timer_->start();
}

void CALayer::tick() {
    // Keep the layer alive while delegates run, in case one of them drops the last reference.
    const auto self = weak_from_this().lock();
    const double t = now();
    std::vector<Ref<CAAnimation>> starting;
    for (auto& r : running_) {
        if (!r.started) {
            r.started = true;
            starting.push_back(r.animation);
        }
    }
    for (const auto& a : starting)
        if (auto d = a->delegate()) d->animationDidStart(a);
    for (std::size_t i = 0; i < running_.size();) {
        const auto& r = running_[i];
        const double total = r.animation->effectiveDuration() * std::max(1.0f, r.animation->repeatCount());
        if (t - r.begin >= total) {
            stop(i, true);
            i = 0;  // the list may have changed under the delegate
            continue;
        }
        ++i;
    }
    notify();
}

void CALayer::applyRunningAnimations(const QString& keyPathX, const QString& keyPathY, CGFloat& x, CGFloat& y) const {
    const double clock = now();
    for (const auto& r : running_) {
        auto p = std::dynamic_pointer_cast<CAPropertyAnimation>(r.animation);
        if (!p) continue;
        const bool isX = p->keyPath() == keyPathX;
        if (!isX && p->keyPath() != keyPathY) continue;
        const double d = p->effectiveDuration();
        double local = std::fmod(std::max(0.0, clock - r.begin), d) / d;
        if (clock - r.begin >= d * std::max(1.0f, p->repeatCount())) local = 1;
        if (auto f = p->timingFunction()) local = f->evaluate(local);
        const auto v = p->valueAtProgress(local);
        if (!v) continue;
        CGFloat& target = isX ? x : y;
        target = p->isAdditive() ? target + *v : *v;
    }
}

CGAffineTransform CALayer::presentationTransform() const {
    CGAffineTransform t = transform_;
    applyRunningAnimations(QStringLiteral("transform.translation.x"), QStringLiteral("transform.translation.y"), t.tx,
                           t.ty);
    return t;
}

CGPoint CALayer::presentationPosition() const {
    CGPoint pos = position_;
    applyRunningAnimations(QStringLiteral("position.x"), QStringLiteral("position.y"), pos.x, pos.y);
    return pos;
}
