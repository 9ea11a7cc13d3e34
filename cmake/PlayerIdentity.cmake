# Player identity generation.
