/*
 * Lays out the menu's 18 rows at compile time and serves them as views, so drawing the menu
 * formats nothing. Each row joins up to three choices, 18 apart, with labels taken from the
 * catalogue or, for 52 and 53, given here.
 */
#include "app/state_catalogue.h"


namespace {

constexpr int cell_columns[] = {4, 31, 58};
constexpr int row_capacity = 80;

// Entries are found by position, so the catalogue must stay in number order without gaps: choice
// 51 reads index 50.
constexpr std::string_view choice_label(int choice) {
    if (choice == print_all_choice) return "Print All States";
    if (choice == exit_choice) return "Exit to DOS";
    return state_catalogue[choice - 1].state;
}

struct MenuRow {
    char text[row_capacity];
    int length;
};

constexpr MenuRow build_row(int r) {
    MenuRow row{};
    auto put = [&row](char c) { row.text[row.length++] = c; };
    for (int cell = 0; cell < 3; ++cell) {
        int choice = r + 18 * cell;
        // Row 18 would need choice 54 for its third cell, so it ends after 36.
        if (choice > exit_choice) break;
        while (row.length < cell_columns[cell] - 1) put(' ');
        if (choice >= 10) put(static_cast<char>('0' + choice / 10));
        put(static_cast<char>('0' + choice % 10));
        if (choice < 10) put(' ');
        for (char c : std::string_view(" = ")) put(c);
        for (char c : choice_label(choice)) put(c);
    }
    return row;
}

constexpr std::array<MenuRow, menu_rows> build_rows() {
    std::array<MenuRow, menu_rows> rows{};
    for (int r = 1; r <= menu_rows; ++r) rows[r - 1] = build_row(r);
    return rows;
}

constexpr std::array<MenuRow, menu_rows> rows = build_rows();

// Row 16 ends in "52 = Print All States": 57 columns before it and 21 characters make 78.
static_assert(rows[15].length == 78, "the longest row must leave the last columns free");

}  // namespace

// The view points into static storage and stays valid; r must be 1 to 18.
std::string_view menu_row(int r) { return {rows[r - 1].text, static_cast<size_t>(rows[r - 1].length)}; }
