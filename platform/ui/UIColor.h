/*
 * A colour value of four doubles with named constructors for common colours. Components are stored
 * as given, never clamped or checked.
 */
#pragma once

// A colour as red, green, blue and alpha components between 0 and 1. A plain value.

#include <string>

struct UIColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    // Every component defaults to zero, so a default-constructed colour equals clearColor().
    double alpha = 0;

    static UIColor colorWithRed(double red, double green, double blue, double alpha) { return {red, green, blue, alpha}; }
    static UIColor colorWithWhite(double white, double alpha) { return {white, white, white, alpha}; }
    static UIColor clearColor() { return {0, 0, 0, 0}; }
    static UIColor whiteColor() { return {1, 1, 1, 1}; }
    static UIColor blackColor() { return {0, 0, 0, 1}; }
    static UIColor redColor() { return {1, 0, 0, 1}; }
    static UIColor greenColor() { return {0, 1, 0, 1}; }
    static UIColor blueColor() { return {0, 0, 1, 1}; }
    static UIColor orangeColor() { return {1, 0.5, 0, 1}; }
    static UIColor grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static UIColor lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static UIColor darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

    UIColor colorWithAlphaComponent(double newAlpha) const { return {red, green, blue, newAlpha}; }
    // Any alpha at or below zero counts as clear, whatever the other components are.
    bool isClear() const { return alpha <= 0; }
    // "#rrggbb", with "aa" appended when not opaque.
    std::string description() const;
    // Compares the raw doubles, so two colours that print the same hex text can still be unequal.
    bool operator==(const UIColor&) const = default;
};
