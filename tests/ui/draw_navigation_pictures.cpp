// Draws the five pictures of the navigation bar into the folder given as the only argument:
// house.png (256 x 256), magnifier.png, settings.png, information.png and exit.png (128 x 128).
// The program's resources are its output:
//   build/tests/ui/draw_navigation_pictures src/ui/resources/navigation

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

QImage canvas(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is painted
    // over it.
    image.fill(Qt::transparent);
    return image;
}

// A round glossy button of the given colours filling most of a 128 square.
void glossy_button(QPainter& p, const QColor& light, const QColor& dark) {
    const QRectF round(8, 8, 112, 112);
    // Full strength up to 51 from the centre (0.85 of 60), then fading out. The centre lies 6
    // below the disc's, so the shadow shows mostly under its lower rim.
    QRadialGradient shadow(QPointF(64, 70), 60);
    shadow.setColorAt(0.85, QColor(0, 0, 0, 90));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QRectF(2, 6, 124, 122));
    // The light colour starts from the focal point at y 100, low in the disc. The disc's top, 76
    // from the gradient's centre and past its radius of 70, is fully dark until the gloss goes
    // over it.
    QRadialGradient body(QPointF(64, 84), 70, QPointF(64, 100));
    body.setColorAt(0, light);
    body.setColorAt(1, dark);
    p.setBrush(body);
    p.setPen(QPen(dark.darker(140), 2));
    p.drawEllipse(round);
    QLinearGradient gloss(0, 12, 0, 64);
    gloss.setColorAt(0, QColor(255, 255, 255, 200));
    gloss.setColorAt(1, QColor(255, 255, 255, 20));
    p.setPen(Qt::NoPen);
    // This brush and the missing pen stay set on the painter, so a caller sets its own before
    // drawing its sign.
    p.setBrush(gloss);
    p.drawEllipse(QRectF(24, 12, 80, 52));
}

QImage house() {
    QImage image = canvas(256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The ellipse cuts a strip 36 high out of a round gradient of radius 110, so the shadow fades
    // towards its left and right ends.
    QRadialGradient shadow(QPointF(128, 232), 110);
    shadow.setColorAt(0, QColor(0, 0, 0, 110));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(shadow);
    p.drawEllipse(QRectF(18, 214, 220, 36));
    // Chimney behind the roof.
    p.setBrush(QColor(0x8A, 0x3B, 0x22));
    // The foot may end anywhere under the roof: the roof's upper edge crosses the chimney at y 60
    // on its left and about 84 on its right, and walls and roof, painted later, cover the rest.
    p.drawRect(QRectF(172, 44, 26, 60));
    // Walls.
    QLinearGradient wall(0, 110, 0, 232);
    wall.setColorAt(0, QColor(0xFF, 0xF6, 0xE0));
    wall.setColorAt(1, QColor(0xE8, 0xCF, 0x9C));
    p.setBrush(wall);
    p.setPen(QPen(QColor(0xA0, 0x80, 0x50), 3));
    QPainterPath walls;
    walls.moveTo(50, 230);
    walls.lineTo(50, 112);
    // The peak lies inside the roof's band, which runs from y 20 to 54 at x 128, so no gap shows
    // between walls and roof.
    walls.lineTo(128, 46);
    walls.lineTo(206, 112);
    walls.lineTo(206, 230);
    walls.closeSubpath();
    p.drawPath(walls);
    // Roof.
    QPainterPath roof;
    roof.moveTo(128, 20);
    roof.lineTo(240, 122);
    roof.lineTo(218, 134);
    roof.lineTo(128, 54);
    roof.lineTo(38, 134);
    roof.lineTo(16, 122);
    roof.closeSubpath();
    QLinearGradient tiles(0, 20, 0, 134);
    tiles.setColorAt(0, QColor(0xF0, 0x5A, 0x3C));
    tiles.setColorAt(1, QColor(0xB0, 0x24, 0x16));
    p.setBrush(tiles);
    p.setPen(QPen(QColor(0x80, 0x18, 0x0E), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(roof);
    // Door.
    QLinearGradient wood(110, 0, 150, 0);
    wood.setColorAt(0, QColor(0x9C, 0x5A, 0x2A));
    wood.setColorAt(1, QColor(0x6E, 0x38, 0x14));
    p.setBrush(wood);
    p.setPen(QPen(QColor(0x50, 0x28, 0x0C), 2));
    // The foot, 158 + 72, stands on y 230, the bottom edge of the walls.
    p.drawRoundedRect(QRectF(108, 158, 42, 72), 6, 6);
    p.setBrush(QColor(0xF2, 0xC2, 0x40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(138, 192, 7, 7));
    // Two windows with a glint.
    for (const double left : {66.0, 162.0}) {
        QLinearGradient glass(0, 150, 0, 190);
        glass.setColorAt(0, QColor(0xB8, 0xE4, 0xFF));
        glass.setColorAt(1, QColor(0x3C, 0x8C, 0xD8));
        p.setBrush(glass);
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 4));
        p.drawRect(QRectF(left, 150, 30, 34));
        p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 3));
        p.drawLine(QPointF(left + 15, 150), QPointF(left + 15, 184));
        p.drawLine(QPointF(left, 167), QPointF(left + 30, 167));
    }
    return image;
}

QImage magnifier() {
    QImage image = canvas(128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossy_button(p, QColor(0x6C, 0xD8, 0x5A), QColor(0x1E, 0x7A, 0x26));
    // Without this the ring would be filled with the gloss that glossy_button left as the brush.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(36, 34, 40, 40));
    p.setPen(QPen(Qt::white, 12, Qt::SolidLine, Qt::RoundCap));
    // Starts 24.8 from the ring's centre (56, 54), where the ring's stroke ends (20 + 4.5); the
    // round cap reaches back over the stroke, so the two join.
    p.drawLine(QPointF(73, 72), QPointF(92, 91));
    return image;
}

// Unites a disc of the inner radius with one bar for each tooth, then cuts the hole. For 32, 24
// and 9 the teeth are 10.24 wide, stand 8 out of the disc, 40 degrees apart, and the hole's radius
// is 10.08.
QPainterPath gear(const QPointF& centre, double outer, double inner, int teeth) {
    QPainterPath wheel;
    wheel.addEllipse(centre, inner, inner);
    for (int t = 0; t < teeth; ++t) {
        QPainterPath tooth;
        // The bar runs from the tip down to the centre, so it overlaps the disc and leaves no seam
        // at the tooth's root.
        tooth.addRoundedRect(QRectF(-outer * 0.16, -outer, outer * 0.32, outer), 2, 2);
        QTransform turn;
        // QTransform applies the later call first: the tooth turns about the origin, its own foot,
        // and is then moved to the centre. The other order would swing it about the picture's
        // corner.
        turn.translate(centre.x(), centre.y());
        turn.rotate(360.0 * t / teeth);
        wheel = wheel.united(turn.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, inner * 0.42, inner * 0.42);
    // The hole comes last because the teeth reach to the centre and would fill it again.
    return wheel.subtracted(hole);
}

QImage settings() {
    QImage image = canvas(128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A page with its top right corner turned down.
    QPainterPath page;
    page.moveTo(18, 8);
    page.lineTo(82, 8);
    page.lineTo(104, 30);
    page.lineTo(104, 118);
    page.lineTo(18, 118);
    page.closeSubpath();
    QLinearGradient paper(0, 8, 0, 118);
    paper.setColorAt(0, Qt::white);
    paper.setColorAt(1, QColor(0xDC, 0xE4, 0xEE));
    p.setBrush(paper);
    p.setPen(QPen(QColor(0x70, 0x80, 0x94), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(page);
    QPainterPath fold;
    // The triangle shares the page's slanted edge from (82, 8) to (104, 30), so the flap fits the
    // cut corner exactly.
    fold.moveTo(82, 8);
    fold.lineTo(82, 30);
    fold.lineTo(104, 30);
    fold.closeSubpath();
    p.setBrush(QColor(0xB8, 0xC4, 0xD2));
    p.drawPath(fold);
    p.setPen(QPen(QColor(0x8C, 0x9C, 0xB0), 4, Qt::SolidLine, Qt::RoundCap));
    for (const double y : {34.0, 48.0, 62.0}) {
        p.drawLine(QPointF(30, y), QPointF(y < 40 ? 70 : 90, y));
    }
    // Ends at x 58 with its round cap, short of x 60, the furthest left that the gear's teeth can
    // reach.
    p.drawLine(QPointF(30, 76), QPointF(56, 76));
    // The gear over the lower right corner.
    QLinearGradient steel(0, 64, 0, 124);
    steel.setColorAt(0, QColor(0x6C, 0xA8, 0xE8));
    steel.setColorAt(1, QColor(0x1C, 0x4C, 0x9C));
    p.setBrush(steel);
    p.setPen(QPen(QColor(0x12, 0x34, 0x70), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The teeth reach at most x 124 and y 126, which keeps the gear and its outline inside the 128
    // square.
    p.drawPath(gear(QPointF(92, 94), 32, 24, 9));
    return image;
}

QImage information() {
    QImage image = canvas(128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossy_button(p, QColor(0x5C, 0xAE, 0xF8), QColor(0x12, 0x4A, 0xB0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(56, 26, 16, 16));
    QPainterPath stem;
    // One closed outline for the bar (x 57 to 72), the serif at its top left and the foot (x 48 to
    // 80), so the white fill has no seams.
    stem.moveTo(50, 52);
    stem.lineTo(72, 52);
    stem.lineTo(72, 92);
    stem.lineTo(80, 92);
    stem.lineTo(80, 102);
    stem.lineTo(48, 102);
    stem.lineTo(48, 92);
    stem.lineTo(57, 92);
    stem.lineTo(57, 62);
    stem.lineTo(50, 62);
    stem.closeSubpath();
    p.drawPath(stem);
    return image;
}

QImage exit_button() {
    QImage image = canvas(128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossy_button(p, QColor(0xFF, 0xB8, 0x40), QColor(0xD8, 0x58, 0x08));
    p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap));
    // The strokes cross at (64, 64), the centre of the button's disc.
    p.drawLine(QPointF(44, 44), QPointF(84, 84));
    p.drawLine(QPointF(84, 44), QPointF(44, 84));
    return image;
}

}  // namespace

// Makes no QGuiApplication: shapes painted on a QImage do without one, but drawing text would need
// it for the fonts. Exits with 2 for wrong arguments and 1 when a picture cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Makes missing parents too and accepts a folder that is already there. One that cannot be
    // made shows as a failed save below.
    QDir().mkpath(folder.path());
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"house.png", house},       {"magnifier.png", magnifier},
        {"settings.png", settings}, {"information.png", information},
        {"exit.png", exit_button},
    };
    for (const auto& [name, draw] : pictures) {
        const QString file = folder.filePath(QString::fromLatin1(name));
        // save() takes the format from the file's ending. The first failure stops the run, and
        // pictures written before it stay.
        if (!draw().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
