#include "NSPropertyListSerialization.h"

#include <QtTest>

class tst_NSPropertyListSerialization : public QObject {
    Q_OBJECT

private slots:
    // Whatever is read from a list and written again reads back the same, carriage returns
    // included: XML readers turn a raw one into a line feed, so one written as such would come
    // back changed.
    void writtenListsReadBackTheSame_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("carriage return") << QByteArray("<plist><string>a&#13;b</string></plist>");
        QTest::newRow("carriage return and line feed") << QByteArray("<plist><string>a&#xd;\nb</string></plist>");
        QTest::newRow("only carriage returns") << QByteArray("<plist><string>&#13;&#13;</string></plist>");
        QTest::newRow("carriage return in a key")
            << QByteArray("<plist><dict><key>k&#13;</key><string>v</string></dict></plist>");
        QTest::newRow("empty string") << QByteArray("<plist><array><string></string><string/></array></plist>");
        // Found by the fuzz target.
        QTest::newRow("text in a CDATA section, then a carriage return") << QByteArray(
            "<plist><string>D<![CDATA[<raUBL\n"
            "<plifst version=.0\">\n"
            "ct>%\n"
            "\t<key>CFBundme</key>\n"
            "\t<strring>\n"
            "\t<key>UserInfo\x7fuserinfo</key>\n"
            "\t<dict>\n"
            "\t\t;key>acckey>\n"
            "\t\tring>a&a/stri>\n"
            "\t</dict>\n"
            "\t<key>App/key>\n"
            "\t<true/>\n"
            "\t<key>Logined</jey>\n"
            "\t<false/>\n"
            "\t<key>\n"
            "eal>\n"
            "\t\t<data>bG8=</w>]]> &#xd;24e</string></plist>");
    }
    void writtenListsReadBackTheSame() {
        QFETCH(QByteArray, list);
        Ref<NSError> error;
        const id read =
            NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(list), 0, nullptr, &error);
        QVERIFY2(read, error ? qPrintable(describe(error)) : "nil");
        const auto written =
            NSPropertyListSerialization::dataWithPropertyList(read, NSPropertyListXMLFormat_v1_0, 0, &error);
        QVERIFY2(written, error ? qPrintable(describe(error)) : "nil");
        const id back = NSPropertyListSerialization::propertyListWithData(written, 0, nullptr, &error);
        QVERIFY2(back, error ? qPrintable(describe(error)) : "nil");
        QVERIFY2(back->isEqual(*read), qPrintable(QString::fromUtf8(written->bytes())));
    }
};

QTEST_GUILESS_MAIN(tst_NSPropertyListSerialization)
#include "tst_NSPropertyListSerialization.moc"
