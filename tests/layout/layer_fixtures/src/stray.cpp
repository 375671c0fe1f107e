// refused
// A source file outside every layer's folder is reported on its first line.
