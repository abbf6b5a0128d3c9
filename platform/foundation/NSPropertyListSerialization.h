#pragma once
// Property lists in the XML format (the one readable by plutil and every plist tool):
// dictionaries, arrays, strings, integers, reals, booleans, data and dates.

#include "NSArray.h"
#include "NSData.h"
#include "NSDate.h"
#include "NSDictionary.h"
#include "NSError.h"
#include "NSNumber.h"
#include "NSString.h"

using NSPropertyListFormat = NSUInteger;
constexpr NSPropertyListFormat NSPropertyListOpenStepFormat = 1;
constexpr NSPropertyListFormat NSPropertyListXMLFormat_v1_0 = 100;
constexpr NSPropertyListFormat NSPropertyListBinaryFormat_v1_0 = 200;

using NSPropertyListMutabilityOptions = NSUInteger;
constexpr NSPropertyListMutabilityOptions NSPropertyListImmutable = 0;
constexpr NSPropertyListMutabilityOptions NSPropertyListMutableContainers = 1;
constexpr NSPropertyListMutabilityOptions NSPropertyListMutableContainersAndLeaves = 2;

using NSPropertyListWriteOptions = NSUInteger;

class NSPropertyListSerialization {
public:
    // The deepest nesting of arrays and dictionaries that reading accepts.
    static constexpr int kMaximumNestingDepth = 512;

    // Reads an XML property list; nil and an error for anything else (binary and OpenStep
    // lists included). *format, when given, is set to the format read.
    static id propertyListWithData(const Ref<NSData>& data, NSPropertyListMutabilityOptions options,
                                   NSPropertyListFormat* format, Ref<NSError>* error);

    // Writes plist as an XML property list (the only format written); nil and an error when it
    // holds an object that property lists cannot hold (NSNull among them) or a non-string key.
    static Ref<NSData> dataWithPropertyList(const id& plist, NSPropertyListFormat format,
                                            NSPropertyListWriteOptions options, Ref<NSError>* error);

    // True when plist can be written in the format.
    static bool propertyListIsValidForFormat(const id& plist, NSPropertyListFormat format);
};
