#pragma once
// The text attributes and alignments UIKit adds to Foundation's text: keys of title-text
// attribute dictionaries (UINavigationBar), text alignment of labels and fields, and how a
// label breaks and cuts its lines.

#include "NSString.h"

// A UIColor: the text's colour.
extern const Ref<NSString> NSForegroundColorAttributeName;
// A UIFont: the text's font.
extern const Ref<NSString> NSFontAttributeName;

enum NSTextAlignment : NSInteger {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : NSInteger {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};
