// quorvel-image-generator: draws the application's pictures (title, tiles, article icons, share
// icon, wallet picture) into a folder, normally resources/images/. The PNGs are committed; run
// the build target `regenerate_images` after changing a drawing here.
//
//   quorvel-image-generator OUTPUT_DIR
//
// Everything is drawn at twice the point size and saved as name@2x.png, which UIImage reads
// at scale 2: the images keep their point sizes and stay sharp on high-density screens.

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Tile icons are drawn on a 160 px square, so (80, 80) is the centre most drawings below are laid
// out around.
constexpr int kIcon = 160;  // tile icons: 80 × 80 points
const QColor kWhite(255, 255, 255);
const QColor kGreen(92, 200, 40);

// Round caps and joins soften line ends and corners; most icons override the default 9 px width
// with 10 px.
QPen strokePen(qreal width = 9, const QColor& color = kWhite) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Premultiplied ARGB keeps transparency for the PNGs; with the default fill the background stays
// fully transparent.
QImage canvas(int width, int height, const QColor& fill = Qt::transparent) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// A QPainter that turns on antialiasing for shapes, text and scaled pixmaps as soon as it starts
// painting on the image.
struct Painter : QPainter {
    explicit Painter(QImage* image) : QPainter(image) {
        setRenderHint(QPainter::Antialiasing);
        setRenderHint(QPainter::TextAntialiasing);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
};

// Sizes are in pixels because everything is drawn at its final pixel size, twice the point size;
// text is bold unless asked otherwise.
QFont font(int pixelSize, bool bold = true) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// ---- the two fixed tiles -------------------------------------------------------------------

QImage addFollowers() {  // a person with a plus: the contact generator
    // A head circle at (66, 52) with radius 24 and a closed, rounded body from x 22 to 110; the
    // plus to its right is two 40 px strokes crossing at (128, 80).
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(66, 52), 24, 24);
    QPainterPath body;
    body.moveTo(22, 132);
    body.cubicTo(22, 96, 44, 86, 66, 86);
    body.cubicTo(88, 86, 110, 96, 110, 132);
    body.closeSubpath();
    p.drawPath(body);
    p.drawLine(QPointF(128, 60), QPointF(128, 100));
    p.drawLine(QPointF(108, 80), QPointF(148, 80));
    return image;
}

QImage wallet() {  // a wallet with a coin: the look-alike wallet page
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    p.setBrush(Qt::NoBrush);
    // Wallet body, then a flap from its top edge up to (106, 20) and back down, and a clasp at the
    // right edge holding a filled dot drawn without an outline.
    p.drawRoundedRect(QRectF(18, 44, 124, 92), 14, 14);
    p.drawLine(QPointF(30, 44), QPointF(106, 20));
    p.drawLine(QPointF(106, 20), QPointF(118, 44));
    p.drawRoundedRect(QRectF(96, 74, 46, 32), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(114, 90), 6, 6);
    return image;
}

// ---- article icons, one per sample article in order ------------------------------------------

QImage flag() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // A pole from y 140 up to 22; the cloth path is open on its left side, where the pole's line
    // closes the shape.
    p.drawLine(QPointF(40, 140), QPointF(40, 22));
    QPainterPath cloth;
    cloth.moveTo(40, 26);
    cloth.cubicTo(70, 12, 90, 42, 128, 26);
    cloth.lineTo(128, 86);
    cloth.cubicTo(90, 102, 70, 72, 40, 86);
    p.setBrush(Qt::NoBrush);
    p.drawPath(cloth);
    return image;
}

QImage pen() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // The pen is laid out upright around the origin, and the translate and 45° rotation set it
    // diagonally across the canvas centre; its barrel runs from -66 to 34 and the tip reaches 62.
    p.translate(80, 80);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-14, -66, 28, 100), 6, 6);
    QPainterPath tip;
    tip.moveTo(-14, 34);
    tip.lineTo(0, 62);
    tip.lineTo(14, 34);
    p.drawPath(tip);
    p.drawLine(QPointF(-14, -44), QPointF(14, -44));
    return image;
}

QImage camera() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // Camera body, a viewfinder bump on top, a lens in the centre and a small filled flash dot at
    // the upper right.
    p.drawRoundedRect(QRectF(16, 46, 128, 90), 14, 14);
    p.drawRoundedRect(QRectF(52, 28, 56, 20), 6, 6);
    p.drawEllipse(QPointF(80, 90), 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(124, 66), 6, 6);
    return image;
}

QImage clock() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    p.drawEllipse(QPointF(80, 80), 60, 60);
    // From the centre, one hand 38 px long points up and another about 32 px long points toward
    // the lower right.
    p.drawLine(QPointF(80, 80), QPointF(80, 42));
    p.drawLine(QPointF(80, 80), QPointF(108, 96));
    return image;
}

QImage bubble() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // A rounded speech box with an open tail path below its lower left; three filled dots sit on
    // its middle line at x 52, 80 and 108.
    path.addRoundedRect(QRectF(18, 24, 124, 88), 22, 22);
    p.drawPath(path);
    QPainterPath tail;
    tail.moveTo(48, 110);
    tail.lineTo(38, 140);
    tail.lineTo(76, 112);
    p.drawPath(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    for (int x : {52, 80, 108}) p.drawEllipse(QPointF(x, 68), 8, 8);
    return image;
}

QImage tag() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // A closed five-point outline with a right angle at (140, 20) and a 9 px hole near that
    // corner.
    path.moveTo(84, 20);
    path.lineTo(140, 20);
    path.lineTo(140, 76);
    path.lineTo(74, 142);
    path.lineTo(18, 86);
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(QPointF(114, 46), 9, 9);
    return image;
}

QImage group() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(9));
    // Draws one person outline from a given top and scale: head radius 18 and shoulders 68 units
    // wide, all multiplied by scale.
    auto person = [&p](qreal cx, qreal top, qreal scale) {
        p.drawEllipse(QPointF(cx, top + 18 * scale), 18 * scale, 18 * scale);
        QPainterPath body;
        body.moveTo(cx - 34 * scale, top + 96 * scale);
        body.cubicTo(cx - 34 * scale, top + 58 * scale, cx - 16 * scale, top + 48 * scale, cx, top + 48 * scale);
        body.cubicTo(cx + 16 * scale, top + 48 * scale, cx + 34 * scale, top + 58 * scale, cx + 34 * scale,
                     top + 96 * scale);
        p.drawPath(body);
    };
    // The two side figures at scale 0.8 start lower (top 46) than the middle one at 1.05 (top 30);
    // the middle head then has radius 18.9 and its body ends at y 130.8, the side bodies at 122.8.
    person(40, 46, 0.8);
    person(120, 46, 0.8);
    person(80, 30, 1.05);
    return image;
}

QImage heart() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // Four curves start and end at the bottom point (80, 136), mirrored about x 80, with the top
    // dip at (80, 48).
    path.moveTo(80, 136);
    path.cubicTo(20, 96, 14, 64, 24, 46);
    path.cubicTo(36, 22, 70, 20, 80, 48);
    path.cubicTo(90, 20, 124, 22, 136, 46);
    path.cubicTo(146, 64, 140, 96, 80, 136);
    p.drawPath(path);
    return image;
}

QImage gift() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // Box and lid as separate rectangles, a ribbon down the middle and a two-loop bow; the second
    // moveTo starts a new subpath so the loops aren't joined.
    p.drawRect(QRectF(26, 72, 108, 66));
    p.drawRect(QRectF(18, 50, 124, 24));
    p.drawLine(QPointF(80, 50), QPointF(80, 138));
    QPainterPath bow;
    bow.moveTo(80, 50);
    bow.cubicTo(60, 14, 34, 30, 52, 48);
    bow.moveTo(80, 50);
    bow.cubicTo(100, 14, 126, 30, 108, 48);
    p.drawPath(bow);
    return image;
}

QImage shield() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // A closed shield outline from the top point (80, 16) down to (80, 144), with a check mark
    // whose corner is at (74, 98).
    path.moveTo(80, 16);
    path.lineTo(134, 36);
    path.cubicTo(134, 94, 110, 126, 80, 144);
    path.cubicTo(50, 126, 26, 94, 26, 36);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(56, 80), QPointF(74, 98));
    p.drawLine(QPointF(74, 98), QPointF(106, 62));
    return image;
}

QImage addressBook() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // The cover starts at x 34, so the three short strokes at y 44, 80 and 116 cross its left edge
    // as tabs.
    p.drawRoundedRect(QRectF(34, 16, 96, 128), 10, 10);
    for (int y : {44, 80, 116}) p.drawLine(QPointF(22, y), QPointF(44, y));
    p.drawEllipse(QPointF(84, 64), 15, 15);
    QPainterPath body;
    body.moveTo(58, 118);
    body.cubicTo(58, 96, 70, 90, 84, 90);
    body.cubicTo(98, 90, 110, 96, 110, 118);
    p.drawPath(body);
    return image;
}

QImage book() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // One path traces the left page, the bottoms of both pages and the right page, and ends with
    // the spine from (80, 40) to (80, 138).
    path.moveTo(80, 40);
    path.cubicTo(62, 26, 38, 24, 16, 30);
    path.lineTo(16, 128);
    path.cubicTo(38, 122, 62, 124, 80, 138);
    path.cubicTo(98, 124, 122, 122, 144, 128);
    path.lineTo(144, 30);
    path.cubicTo(122, 24, 98, 26, 80, 40);
    path.lineTo(80, 138);
    p.drawPath(path);
    return image;
}

QImage lightBulb() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // A closed bulb outline that narrows to x 60–100 at y 112, with two base lines, each shorter
    // than the one above.
    path.moveTo(60, 112);
    path.cubicTo(60, 90, 34, 80, 34, 56);
    path.cubicTo(34, 30, 56, 14, 80, 14);
    path.cubicTo(104, 14, 126, 30, 126, 56);
    path.cubicTo(126, 80, 100, 90, 100, 112);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(62, 130), QPointF(98, 130));
    p.drawLine(QPointF(68, 146), QPointF(92, 146));
    return image;
}

QImage megaphone() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // A closed horn outline from the mouthpiece at x 22 to the wide end at x 124, a handle below
    // it, and a short vertical stroke at x 140.
    path.moveTo(22, 64);
    path.lineTo(52, 64);
    path.lineTo(124, 26);
    path.lineTo(124, 130);
    path.lineTo(52, 96);
    path.lineTo(22, 96);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(56, 96), QPointF(66, 136));
    p.drawLine(QPointF(140, 64), QPointF(140, 94));
    return image;
}

QImage chart() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    // The axes meet at (20, 140); the rising line dips at (98, 96) before its last point, (138,
    // 40).
    p.drawLine(QPointF(20, 20), QPointF(20, 140));
    p.drawLine(QPointF(20, 140), QPointF(144, 140));
    p.drawLine(QPointF(40, 110), QPointF(72, 74));
    p.drawLine(QPointF(72, 74), QPointF(98, 96));
    p.drawLine(QPointF(98, 96), QPointF(138, 40));
    return image;
}

QImage star() {
    QImage image = canvas(kIcon, kIcon);
    Painter p(&image);
    p.setPen(strokePen(10));
    QPainterPath path;
    // Ten points alternate between radius 66 and 28, starting straight up and stepping 36°. The
    // centre sits at y 86 rather than 80 because the top point lands at y 20 while the lowest
    // outer points, 54° below horizontal, reach about 86 + 66·sin 54° ≈ 139.4, leaving near equal
    // margins.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 66 : 28;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(80 + radius * std::cos(angle), 86 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

// ---- title, share icon, wallet page, header buttons ----------------------------------------

void drawMark(QPainter& p, const QRectF& box) {  // the application's mark: a "Q" with a plus
    // Draws the mark inside any square box: every size is given on a 100-unit grid scaled by u, so
    // a 40 px box gives u = 0.4 and the 11-unit stroke becomes 4.4 px. save() and restore() leave
    // the caller's pen and brush untouched.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // The corner radius is 22% of the box width.
    p.drawRoundedRect(box, box.width() * 0.22, box.width() * 0.22);
    const qreal u = box.width() / 100.0;
    p.setPen(strokePen(11 * u));
    p.setBrush(Qt::NoBrush);
    // The ring and its diagonal tail, then a thinner plus at the upper right.
    p.drawEllipse(QPointF(box.left() + 46 * u, box.top() + 48 * u), 24 * u, 24 * u);
    p.drawLine(QPointF(box.left() + 58 * u, box.top() + 62 * u), QPointF(box.left() + 74 * u, box.top() + 78 * u));
    p.setPen(strokePen(7 * u));
    p.drawLine(QPointF(box.left() + 82 * u, box.top() + 14 * u), QPointF(box.left() + 82 * u, box.top() + 32 * u));
    p.drawLine(QPointF(box.left() + 73 * u, box.top() + 23 * u), QPointF(box.left() + 91 * u, box.top() + 23 * u));
    p.restore();
}

QImage title() {  // 100 × 24 points, on the white bar of the home screen
    // 200 × 48 pixels: the mark is 40 px with a 4 px margin, and the text starts at x 52, centred
    // vertically.
    QImage image = canvas(200, 48);
    Painter p(&image);
    drawMark(p, QRectF(4, 4, 40, 40));
    p.setPen(QColor(34, 34, 34));
    p.setFont(font(34));
    p.drawText(QRectF(52, 0, 148, 48), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quorvel"));
    return image;
}

QImage shareIcon() {  // the picture handed to the share service; JPEG has no transparency
    // Filled with white first, so the rounded corners of the mark sit on white once the alpha is
    // dropped for JPEG.
    QImage image = canvas(240, 240, kWhite);
    Painter p(&image);
    drawMark(p, QRectF(0, 0, 240, 240));
    return image;
}

QImage walletPage() {  // the wallet page's picture: a coin in the green of the wallet tile
    // Two concentric filled discs, radius 92 and 74, on a transparent 200 px canvas.
    QImage image = canvas(200, 200);
    Painter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 180, 40));
    p.drawEllipse(QPointF(100, 100), 92, 92);
    p.setBrush(QColor(255, 206, 84));
    p.drawEllipse(QPointF(100, 100), 74, 74);
    p.setPen(QColor(204, 132, 10));
    p.setFont(font(96));
    // The symbol is centred in a box 196 px high, which puts it 2 px above the centre of the
    // discs.
    p.drawText(QRectF(0, 0, 200, 196), Qt::AlignCenter, QStringLiteral("¥"));
    return image;
}

QImage headerShare() {  // share arrow, for the header's left button
    QImage image = canvas(96, 96);
    Painter p(&image);
    // An upward arrow with its head at (48, 12), over an open tray whose top edge stops at x 30
    // and 66, leaving a gap for the arrow.
    p.setPen(strokePen(8));
    p.drawLine(QPointF(48, 14), QPointF(48, 60));
    p.drawLine(QPointF(30, 30), QPointF(48, 12));
    p.drawLine(QPointF(66, 30), QPointF(48, 12));
    QPainterPath tray;
    tray.moveTo(30, 44);
    tray.lineTo(16, 44);
    tray.lineTo(16, 84);
    tray.lineTo(80, 84);
    tray.lineTo(80, 44);
    tray.lineTo(66, 44);
    p.drawPath(tray);
    return image;
}

QImage headerLearn() {  // an open book, for the header's right button
    // Reuses the 160 px book drawing scaled down to 96 px, so its 10 px strokes end up 6 px wide.
    QImage image = book().scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// One output file: the name it is saved under and the function that draws it.
struct Entry {
    QString fileName;
    std::function<QImage()> draw;
};

// Builds a new list of 23 entries on each call; main() calls it once to draw and once to count.
// The name's suffix picks the format in main(): the single ".jpg" entry is saved as JPEG, all
// others as PNG.
std::vector<Entry> entries() {
    return {
        {QStringLiteral("Quorvel@2x.png"), title},
        {QStringLiteral("快速加粉@2x.png"), addFollowers},
        {QStringLiteral("zhuangbi@2x.png"), wallet},
        {QStringLiteral("cell_2@2x.png"), flag},
        {QStringLiteral("cell_3@2x.png"), pen},
        {QStringLiteral("cell_4@2x.png"), camera},
        {QStringLiteral("cell_5@2x.png"), clock},
        {QStringLiteral("cell_6@2x.png"), bubble},
        {QStringLiteral("cell_7@2x.png"), tag},
        {QStringLiteral("cell_8@2x.png"), group},
        {QStringLiteral("cell_9@2x.png"), heart},
        {QStringLiteral("cell_10@2x.png"), gift},
        {QStringLiteral("cell_11@2x.png"), shield},
        {QStringLiteral("cell_12@2x.png"), addressBook},
        {QStringLiteral("cell_13@2x.png"), book},
        {QStringLiteral("cell_14@2x.png"), lightBulb},
        {QStringLiteral("cell_15@2x.png"), megaphone},
        {QStringLiteral("cell_16@2x.png"), chart},
        {QStringLiteral("cell_17@2x.png"), star},
        {QStringLiteral("iconnn.jpg"), shareIcon},
        {QStringLiteral("yue_coin@2x.png"), walletPage},
        {QStringLiteral("header_share@2x.png"), headerShare},
        {QStringLiteral("header_learn@2x.png"), headerLearn},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is already set, so the tool runs without a display;
    // QGuiApplication is still needed to render fonts and text.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws Quorvel's images into OUTPUT_DIR."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("OUTPUT_DIR"), QStringLiteral("Folder to write the images to."));
    parser.process(app);
    QTextStream err(stderr);
    // Exactly one positional argument, the output folder, is accepted.
    if (parser.positionalArguments().size() != 1) {
        err << "usage: quorvel-image-generator OUTPUT_DIR\n";
        return 2;
    }
    const QDir dir(parser.positionalArguments().front());
    // mkpath(".") creates the folder and any missing parents, and also succeeds when the folder
    // already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "quorvel-image-generator: cannot create " << dir.path() << "\n";
        return 1;
    }
    for (const Entry& entry : entries()) {
        const QString path = dir.filePath(entry.fileName);
        QImage image = entry.draw();
        const bool jpeg = entry.fileName.endsWith(QLatin1String(".jpg"));
        // The JPEG entry is flattened to RGB32 before saving; quality 92 is used for JPEG, while
        // -1 keeps the PNG writer's default.
        if (jpeg) image = image.convertToFormat(QImage::Format_RGB32);
        // The first failed write stops the run with code 1; files already written stay in place.
        if (!image.save(path, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1)) {
            err << "quorvel-image-generator: cannot write " << path << "\n";
            return 1;
        }
    }
    QTextStream(stdout) << "wrote " << entries().size() << " images to " << dir.path() << "\n";
    return 0;
}
