// The record-store fixtures of the database tests, built into this program.
#include "db/geometry_fixture.cpp"
#include "db/store_fixture.cpp"
