#pragma once

class IOruRenderer;

// The renderer library's renderer, when the library loaded with the image
// service provides one (null otherwise: the display then draws no features).
IOruRenderer* mapsvcCreateRenderer();
