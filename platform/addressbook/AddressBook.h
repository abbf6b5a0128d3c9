#pragma once
// The address book, in one include.
#include "ABAddressBook.h"
#include "ABMultiValue.h"
#include "ABRecord.h"
#include "CFBase.h"
