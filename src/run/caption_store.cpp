/*
 * Keeps the captions and colours a run writes in ordered maps, to be read back later. A setter
 * replaces the entry under its key; a getter only looks up, and gives a default for a key not yet
 * set. No lock guards the maps, so calls must not overlap across threads.
 */
#include "run/caption_store.h"

namespace run {

void cCaption_Store::Set_Caption(std::string_view label, const std::string& text)
{
    Captions.insert_or_assign(std::string(label), text);
}

std::string cCaption_Store::Caption(std::string_view label)
{
    // The map's transparent comparison finds the view without building a string.
    const auto found = Captions.find(label);
    return found == Captions.end() ? std::string() : found->second;
}

void cCaption_Store::Set_Row_Caption(std::string_view table, unsigned row, const std::string& text)
{
    Row_Captions.insert_or_assign({std::string(table), row}, text);
}

std::string cCaption_Store::Row_Caption(std::string_view table, unsigned row) const
{
    const auto found = Row_Captions.find(std::pair<std::string, unsigned>(table, row));
    return found == Row_Captions.end() ? std::string() : found->second;
}

uint32_t cCaption_Store::Row_Colour(unsigned row)
{
    const auto found = Colours.find(row);
    // An unset row reads as clGray; operator[] would instead insert and return 0, which equals
    // clBlack.
    return found == Colours.end() ? clGray : found->second;
}

void cCaption_Store::Set_Row_Colour(unsigned row, uint32_t colour)
{
    Colours.insert_or_assign(row, colour);
}

uint32_t cCaption_Store::Text_Colour(std::string_view label)
{
    const auto found = Text_Colours.find(label);
    return found == Text_Colours.end() ? clWindowText : found->second;
}

void cCaption_Store::Set_Text_Colour(std::string_view label, uint32_t colour)
{
    Text_Colours.insert_or_assign(std::string(label), colour);
}

uint32_t cCaption_Store::Row_Text_Colour(std::string_view table, unsigned row)
{
    const auto found = Row_Text_Colours.find(std::pair<std::string, unsigned>(table, row));
    return found == Row_Text_Colours.end() ? clWindowText : found->second;
}

void cCaption_Store::Set_Row_Text_Colour(std::string_view table, unsigned row, uint32_t colour)
{
    // Keyed by table as well as row, unlike Colours, so labels in one row can differ in text
    // colour.
    Row_Text_Colours.insert_or_assign({std::string(table), row}, colour);
}

} // namespace run
