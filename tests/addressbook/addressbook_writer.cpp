// Writes generated contacts the way the contact generator does (a handle and a save per
// contact) and reports each finished save on stdout, so that a test can kill it mid-run.
//   addressbook_writer COUNT PREFIX

#include "AddressBook.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: addressbook_writer COUNT PREFIX\n");
        return 2;
    }
    const int count = QString::fromLocal8Bit(argv[1]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    for (int n = 0; n < count; ++n) {
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, nullptr);
        ABRecordRef person = ABPersonCreate();
        ABRecordSetValue(person, kABPersonFirstNameProperty, NSStr(QStringLiteral("%1-%2").arg(prefix).arg(n)),
                         nullptr);
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        ABMultiValueAddValueAndLabel(phones, NSStr(QStringLiteral("138%1").arg(n, 8, 10, QLatin1Char('0'))),
                                     kABPersonPhoneMobileLabel, nullptr);
        ABRecordSetValue(person, kABPersonPhoneProperty, phones, nullptr);
        CFRelease(phones);
        ABAddressBookAddRecord(book, person, nullptr);
        if (!ABAddressBookSave(book, nullptr)) return 1;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
