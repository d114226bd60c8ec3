"""Independent reading and writing of DEM files for the DEM import tests and benchmark.

make DIR        writes GeoTIFFs and converts them to DEM files: utm (30 m), utm10 (10 m),
                geo (3 arc-seconds), each with one void node
big DIR N       writes an N x N UTM DEM of 30 m (big.dem) for the benchmark
dump FILE       prints "W H gt0 .. gt5" then "col row value" for every pixel that is not
                no-data, or "unreadable" when the pixels cannot be read
"""
import sys

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()


def make(out, name, epsg, x0, ytop, d, w, h):
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    ds = gdal.GetDriverByName('GTiff').Create(f'{out}/{name}.tif', w, h, 1, gdal.GDT_Int16)
    ds.SetGeoTransform((x0 - d / 2, d, 0, ytop + d / 2, 0, -d))
    ds.SetProjection(srs.ExportToWkt())
    r, c = np.mgrid[0:h, 0:w]
    a = (100 + 7 * c - 3 * r + (r * c) % 11).astype(np.int16)
    if w < 100:
        a[h // 2, w // 2] = -32767
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-32767)
    band.WriteArray(a)
    ds = None
    gdal.Translate(f'{out}/{name}.dem', f'{out}/{name}.tif', format='USGSDEM')


def dump(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    print(ds.RasterXSize, ds.RasterYSize, *[repr(v) for v in ds.GetGeoTransform()])
    try:
        a = band.ReadAsArray()
    except RuntimeError:
        print('unreadable')
        return
    nodata = band.GetNoDataValue()
    rows, cols = np.nonzero(a != nodata) if nodata is not None else np.nonzero(a == a)
    out = [f'{c} {r} {float(a[r, c])!r}' for r, c in zip(rows, cols)]
    print('\n'.join(out))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        o = sys.argv[2]
        make(o, 'utm', 32611, 440010.0, 3751980.0, 30.0, 9, 7)
        make(o, 'utm10', 32611, 440010.0, 3751980.0, 10.0, 9, 7)
        make(o, 'geo', 4326, -117.0 + 12 / 3600, 34.0 + 90 / 3600, 3 / 3600, 6, 8)
    elif sys.argv[1] == 'big':
        n = int(sys.argv[3])
        make(sys.argv[2], 'big', 32611, 440010.0, 3751980.0 + 30 * n, 30.0, n, n)
    else:
        dump(sys.argv[2])
