#pragma once
// The message of the deck error that a parse throws, for the reader tests.
#include "deck_reader/deck.h"

#include <functional>
#include <string>

inline std::string ErrorOf(const std::function<void()>& parse)
{
    try
    {
        parse();
    }
    catch (const deck::DeckError& error)
    {
        return error.what();
    }
    return "(no error)";
}
