// The permission request: the prompt in the application's window, asked once however many
// requests wait for it, and answers delivered off the main thread as the platform does.

#include "ABAccessPrompt.h"
#include "ABAddressBook.h"
#include "ABAddressBookError.h"
#include "ABAuthorization.h"
#include "NSRunLoop.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// The answer goes to a thread of the pool, never to the caller's own thread; the handle
// stays alive until the completion has returned.
void answerInBackground(ABAddressBookRef addressBook, ABAddressBookRequestAccessCompletionHandler completion,
                        bool granted, CFErrorRef error) {
    if (!completion) return;
    QThreadPool::globalInstance()->start(
        [addressBook = std::move(addressBook), completion = std::move(completion), granted, error]() mutable {
            completion(granted, error);
            completion = nullptr;
            addressBook.reset();
        });
}

struct PendingRequest {
    ABAddressBookRef addressBook;
    ABAddressBookRequestAccessCompletionHandler completion;
};

// Requests made while the prompt is up wait for the same answer: the user is asked once.
std::vector<PendingRequest>& waitingForPrompt() {
    static std::vector<PendingRequest> pending;
    return pending;
}

void answerWaiting(bool granted, const CFErrorRef& error) {
    auto pending = std::move(waitingForPrompt());
    waitingForPrompt().clear();
    for (auto& request : pending)
        answerInBackground(std::move(request.addressBook), std::move(request.completion), granted, error);
}

// Runs on the main thread.
void askUser(PendingRequest request) {
    const QString application = ABAuthorization::currentApplicationIdentifier();
    const ABAuthorizationStatus status = ABAuthorization::statusForApplication(application);
    if (status != kABAuthorizationStatusNotDetermined) {  // decided while this request travelled
        answerInBackground(std::move(request.addressBook), std::move(request.completion),
                           status == kABAuthorizationStatusAuthorized, nullptr);
        return;
    }
    const bool promptShowing = !waitingForPrompt().empty();
    waitingForPrompt().push_back(std::move(request));
    if (promptShowing) return;

    const bool shown =
        ABPresentAccessPrompt(ABAuthorization::currentApplicationDisplayName(), [application](ABPromptAnswer answer) {
            if (answer == ABPromptAnswer::Dismissed) {  // asked again next time
                answerWaiting(false,
                              ABAddressBookError::make(kABOperationNotPermittedByUserError,
                                                       QStringLiteral("the permission prompt was closed unanswered")));
                return;
            }
            const bool allowed = answer == ABPromptAnswer::Allowed;
            absql::Failure failure;
            if (!ABAuthorization::changeStatusForApplication(
                    application, allowed ? kABAuthorizationStatusAuthorized : kABAuthorizationStatusDenied, &failure)) {
                // An answer that cannot be kept grants nothing: the store checks the kept one.
                answerWaiting(false, ABAddressBookError::fromStore(failure));
                return;
            }
            answerWaiting(allowed, nullptr);
        });
    if (!shown)
        answerWaiting(false,
                      ABAddressBookError::make(kABOperationNotPermittedByStoreError,
                                               QStringLiteral("no window to ask for the address-book permission in")));
}

}  // namespace

void ABAddressBookRequestAccessWithCompletion(const ABAddressBookRef& addressBook,
                                              ABAddressBookRequestAccessCompletionHandler completion) {
    PendingRequest request{addressBook, std::move(completion)};
    if (isMainThread()) {
        askUser(std::move(request));
    } else if (QCoreApplication::instance()) {
        dispatch_async_main([request = std::move(request)]() mutable { askUser(std::move(request)); });
    } else {
        answerInBackground(
            std::move(request.addressBook), std::move(request.completion), false,
            ABAddressBookError::make(kABOperationNotPermittedByStoreError,
                                     QStringLiteral("no running application to ask for the permission")));
    }
}
