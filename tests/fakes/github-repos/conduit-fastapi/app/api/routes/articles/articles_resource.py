from fastapi import APIRouter, Body, Depends
from starlette import status

router = APIRouter()


@router.get("", name="articles:list-articles")
async def list_articles(filters=Depends(get_articles_filters)):
    return await filter_articles(filters)


@router.post("", status_code=status.HTTP_201_CREATED, name="articles:create-article")
async def create_new_article(article_create=Body(..., embed=True, alias="article")):
    return await create_article(article_create)


@router.get("/{slug}", name="articles:get-article")
async def retrieve_article_by_slug(article=Depends(get_article_by_slug_from_path)):
    return article


@router.put("/{slug}", name="articles:update-article")
async def update_article_by_slug(article_update=Body(..., embed=True, alias="article")):
    return await update_article(article_update)


@router.delete("/{slug}", status_code=status.HTTP_204_NO_CONTENT, name="articles:delete-article")
async def delete_article_by_slug(article=Depends(get_article_by_slug_from_path)):
    await delete_article(article)
