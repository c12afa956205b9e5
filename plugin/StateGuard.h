#pragma once

// Whether the framework's XML reader may safely be given a state blob (see StateGuard.cpp).
bool isSafeToParse (const void* data, int sizeInBytes);
