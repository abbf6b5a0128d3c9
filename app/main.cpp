// The program's entry: the platform's application main with the delegate class.

#include "AppDelegate.h"

int main(int argc, char* argv[]) {
    const Ref<NSString> delegateClassName = NSStringFromClass<AppDelegate>();
    return UIApplicationMain(argc, argv, nullptr, delegateClassName);
}
