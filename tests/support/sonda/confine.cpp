// Built against one engine library by the tests EngineTests.Confine.*, which pass only when this
// file fails to compile because the header named by SONDA_INTESTAZIONE, of a folder that library
// may not use, is out of its reach.
#include SONDA_INTESTAZIONE
